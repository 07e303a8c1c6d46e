/*
 * Holds the icon's geometry and colours in one place and draws them in two forms. The shape
 * functions return painter paths on a 32-unit grid; appIconImage scales that grid to the wanted
 * pixel size and paints them, while appIconSvg writes the same paths out as text, so a change to a
 * shape or colour shows in both. Both lay the background down first, then the globe, then the
 * wing, since each covers part of what is beneath it. appIcon collects several of the raster
 * images into one icon.
 */
#include "AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal Grid = 32;
constexpr QRgb SkyTop = 0x0e7c86;
constexpr QRgb SkyBottom = 0x0b3d5c;
constexpr QRgb WingColour = 0xf28c28;
constexpr qreal GlobeLine = 1.5;      // on the grid; small icons get a bolder line to stay legible
constexpr qreal SmallGlobeLine = 2.0; // below 24 pixels

QPainterPath backgroundShape()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);
    return path;
}

// The globe: outline, equator and one meridian, drawn as lines.
QPainterPath globeShape()
{
    const QRectF globe(5, 11, 17, 17);
    QPainterPath path;
    path.addEllipse(globe);
    path.moveTo(globe.left(), globe.center().y());
    path.lineTo(globe.right(), globe.center().y());
    // The meridian is as tall as the globe and 8 units wide about its centre: the globe spans 5 to
    // 22 across, its centre is 13.5, so this ellipse runs from 9.5 to 17.5.
    path.addEllipse(QRectF(globe.center().x() - 4, globe.top(), 8, globe.height()));
    return path;
}

// The wing, swept back from the top right.
QPainterPath wingShape()
{
    QPainterPath path;
    path.moveTo(12, 14);
    path.cubicTo(18, 6, 24, 4, 30, 3);
    path.cubicTo(27, 8, 25, 11, 21, 13);
    path.lineTo(28, 13);
    path.cubicTo(24, 17, 19, 18, 12, 14);
    return path;
}

QLinearGradient skyGradient()
{
    // The end points are in grid units, like the shapes, so the painter's scaling stretches the
    // gradient along with them; the SVG repeats the same two points.
    QLinearGradient sky(0, 0, 0, Grid);
    sky.setColorAt(0, QColor(SkyTop));
    sky.setColorAt(1, QColor(SkyBottom));
    return sky;
}

QString svgNumber(qreal value)
{
    // QString::number writes a decimal point whatever the user's locale, which SVG needs, and this
    // format drops trailing zeros: 32 stays "32" and 0.5 stays "0.5".
    return QString::number(value, 'g', 6);
}

// A path as SVG path data: QPainterPath holds only moves, lines and cubic curves.
QString svgPathData(const QPainterPath& path)
{
    QStringList parts;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QString point = svgNumber(e.x) + u' ' + svgNumber(e.y);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            parts << u"M "_s + point;
            break;
        case QPainterPath::LineToElement:
            parts << u"L "_s + point;
            break;
        case QPainterPath::CurveToElement:
            parts << u"C "_s + point;
            break;
        // A cubic curve is stored as three elements, its first control point and then two of this
        // type, so the letter is written once and the other points follow bare. The wing begins "M
        // 12 14 C 18 6 24 4 30 3".
        case QPainterPath::CurveToDataElement:
            parts << point;
            break;
        }
    }
    return parts.join(u' ');
}

QString svgColour(QRgb rgb)
{
    return QColor(rgb).name();
}

} // namespace

QImage appIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is blended onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Grid is a qreal, so this is no integer division: 16 pixels give a scale of 0.5, not 0. Pen
    // widths scale too, so the bolder line comes out 1 pixel wide there.
    painter.scale(size / Grid, size / Grid);

    painter.fillPath(backgroundShape(), skyGradient());
    painter.strokePath(globeShape(), QPen(Qt::white, size < 24 ? SmallGlobeLine : GlobeLine));
    painter.fillPath(wingShape(), QColor(WingColour));
    return image;
}

QByteArray appIconSvg()
{
    const QString grid = svgNumber(Grid);
    // One drawing serves all sizes, so it takes the normal line width. The even-odd rule is
    // QPainterPath's default, stated here because SVG's own default differs.
    const QString svg =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        u"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\""_s +
        grid + u"\" height=\"" + grid + u"\" viewBox=\"0 0 " + grid + u' ' + grid +
        u"\">\n"
        u"  <defs>\n"
        u"    <linearGradient id=\"sky\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"" +
        grid + u"\">\n" + u"      <stop offset=\"0\" stop-color=\"" + svgColour(SkyTop) + u"\"/>\n" +
        u"      <stop offset=\"1\" stop-color=\"" + svgColour(SkyBottom) + u"\"/>\n" +
        u"    </linearGradient>\n"
        u"  </defs>\n"
        u"  <path fill=\"url(#sky)\" d=\"" +
        svgPathData(backgroundShape()) + u"\"/>\n" + u"  <path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"" +
        svgNumber(GlobeLine) + u"\" d=\"" + svgPathData(globeShape()) + u"\"/>\n" + u"  <path fill=\"" +
        svgColour(WingColour) + u"\" fill-rule=\"evenodd\" d=\"" + svgPathData(wingShape()) +
        u"\"/>\n"
        u"</svg>\n";
    return svg.toUtf8();
}

QIcon appIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 256})
        icon.addPixmap(QPixmap::fromImage(appIconImage(size)));
    return icon;
}
