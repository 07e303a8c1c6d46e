#pragma once

#include "platform/IoError.h"

#include <QByteArray>
#include <QString>

// Text files are 8-bit text in the system code page (UTF-8 on Linux, the ANSI code page on Windows),
// without a byte-order mark and without any detection of one.

// Reads the whole file at path (relative paths against the current folder). A missing file is not
// created. Bytes the code page cannot decode become U+FFFD; the read never fails on content.
IoResult<QString> readSystemTextFile(const QString& path);

// Encodes text in the system code page.
QByteArray encodeSystemText(const QString& text);
QString decodeSystemText(const QByteArray& bytes);

// Writes text whole and atomically: the file at path is replaced only once the new content is
// completely on disk; on any failure the old file (if any) is left exactly as it was.
IoStatus writeSystemTextFileAtomically(const QString& path, const QString& text);
