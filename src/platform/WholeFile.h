#pragma once

#include "platform/IoError.h"

#include <QByteArray>
#include <QString>

// Files read and written whole. A write is atomic: the file at path is replaced only once the new
// content is completely on disk; on any failure the old file (if any) is left exactly as it was.

class QFileDevice;

// Writes all of bytes to file. A device may take part of a write when the disk fills; the rest is
// written until the system refuses it, so a failure always carries the system's reason ("No space
// left on device"). The IoError names the file. With flush, the bytes are handed to the system too.
IoStatus writeFully(QFileDevice& file, QByteArrayView bytes, bool flush = false);

IoResult<QByteArray> readWholeFile(const QString& path);
IoStatus writeWholeFileAtomically(const QString& path, const QByteArray& bytes);

// Whether folder (created when missing) takes a new file with content: a scratch file is written,
// flushed to the device and removed. Catches a read-only or full disk before work that needs it.
IoStatus probeFolderForWriting(const QString& folder);
