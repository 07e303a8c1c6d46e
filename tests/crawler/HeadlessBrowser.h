#pragma once

#include <QString>

// Pages of the reports opened in headless Chromium, as a user opens them from disk, so that a test
// sees what their scripts make of them.

// The chromium program on the PATH (Debian package chromium), or empty when there is none.
QString chromiumProgram();

// The document as Chromium leaves it once address (a file: URL, with any fragment) has loaded and
// its scripts have run; empty, with failure set, when Chromium gives none within a minute.
QString browserDom(const QString& chromium, const QString& address, QString* failure);
