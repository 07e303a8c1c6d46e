#pragma once

#include "platform/IoError.h"

#include <QByteArray>
#include <QString>

// Files read and written whole. A write is atomic: the file at path is replaced only once the new
// content is completely on disk; on any failure the old file (if any) is left exactly as it was.

IoResult<QByteArray> readWholeFile(const QString& path);
IoStatus writeWholeFileAtomically(const QString& path, const QByteArray& bytes);
