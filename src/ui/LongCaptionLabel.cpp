/*
 * Keeps a label cheap to measure and paint by working on the first 2000 characters of its text.
 */
#include "LongCaptionLabel.h"

#include "ui/AccessibleInterfaces.h"

#include <QPainter>
#include <QStyle>

namespace {

constexpr qsizetype ShownLength = 2000;
constexpr int Flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

LongCaptionLabel::LongCaptionLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    // Markup in a caption is shown as typed, not interpreted.
    setTextFormat(Qt::PlainText);
    setText(text);
    installAccessibleInterfaces();
}

QString LongCaptionLabel::shownText() const
{
    return text().left(ShownLength);
}

QSize LongCaptionLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // Only the first line counts: "ab\ncd" is measured as "ab".
    const QSize line = fontMetrics().size(Qt::TextSingleLine, shownText().section(u'\n', 0, 0));
    return line.grownBy(margins);
}

QSize LongCaptionLabel::minimumSizeHint() const
{
    // Zero width lets a layout shrink the label however long its caption is.
    return QSize(0, fontMetrics().height()).grownBy(contentsMargins());
}

void LongCaptionLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), Flags, palette(), isEnabled(), shownText(), foregroundRole());
}
