#pragma once

#include <QIcon>

// The program's icon, drawn in code at 16, 32, 48 and 256 pixels: a kestrel's wing over a globe.
QIcon appIcon();
