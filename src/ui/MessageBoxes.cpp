/*
 * Builds each box in full and passes it to one function, which runs it modally or lets an
 * installed function pick the button instead.
 */
#include "MessageBoxes.h"

namespace MessageBoxes {
namespace {

Answerer& answerer()
{
    // Made on first use and empty until set, so boxes are shown by default.
    static Answerer instance;
    return instance;
}

QMessageBox::StandardButton ask(QMessageBox& box)
{
    if (answerer())
        return answerer()(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void warning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    ask(box);
}

bool confirm(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape and the close box count as Cancel, so confirm returns false.
    box.setEscapeButton(QMessageBox::Cancel);
    return ask(box) == QMessageBox::Ok;
}

void setAnswererForTesting(Answerer newAnswerer)
{
    answerer() = std::move(newAnswerer);
}

} // namespace MessageBoxes
