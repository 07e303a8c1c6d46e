#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

// The program's icon, a kestrel's wing over a globe, drawn on a 32 by 32 grid. Its shapes are kept
// here once: the window icon, the installed PNG icons and the installed scalable SVG icon are all
// made from them (the build writes the installed ones with packaging/linux/write_icons.cpp).
QIcon appIcon(); // at 16, 32, 48 and 256 pixels

// The icon drawn at size by size pixels, transparent around its rounded square.
QImage appIconImage(int size);

// The icon as a scalable SVG document.
QByteArray appIconSvg();
