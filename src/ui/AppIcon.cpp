#include "AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0); // drawn on a 32 by 32 grid

    QLinearGradient sky(0, 0, 0, 32);
    sky.setColorAt(0, QColor(0x0e, 0x7c, 0x86));
    sky.setColorAt(1, QColor(0x0b, 0x3d, 0x5c));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sky);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);

    // The globe: outline, equator and one meridian.
    painter.setPen(QPen(Qt::white, size < 24 ? 2.0 : 1.5));
    painter.setBrush(Qt::NoBrush);
    const QRectF globe(5, 11, 17, 17);
    painter.drawEllipse(globe);
    painter.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
    painter.drawEllipse(QRectF(globe.center().x() - 4, globe.top(), 8, globe.height()));

    // The wing, swept back from the top right.
    QPainterPath wing;
    wing.moveTo(12, 14);
    wing.cubicTo(18, 6, 24, 4, 30, 3);
    wing.cubicTo(27, 8, 25, 11, 21, 13);
    wing.lineTo(28, 13);
    wing.cubicTo(24, 17, 19, 18, 12, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf2, 0x8c, 0x28));
    painter.drawPath(wing);
    return pixmap;
}

} // namespace

QIcon appIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 256})
        icon.addPixmap(drawIcon(size));
    return icon;
}
