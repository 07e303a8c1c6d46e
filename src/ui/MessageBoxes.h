#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every message box of the job manager goes through here, so that tests can answer them.
namespace MessageBoxes {

// A warning: exclamation icon, OK only.
void warning(QWidget* parent, const QString& title, const QString& text);

// A question: OK and Cancel, OK the default, no icon. True when the answer is OK.
bool confirm(QWidget* parent, const QString& title, const QString& text);

// Tests get each box, fully set up, instead of it being shown, and answer with a button.
// An empty function restores real boxes.
using Answerer = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
void setAnswererForTesting(Answerer answerer);

} // namespace MessageBoxes
