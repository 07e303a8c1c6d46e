#pragma once

#include "platform/IoError.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Files read and written whole. A write is atomic: the file at path is replaced only once the new
// content is completely on disk; on any failure the old file (if any) is left exactly as it was.
// A symbolic link at path is replaced by the new file, never written through.

class QFileDevice;
class QSaveFile;

// Writes all of bytes to file. A device may take part of a write when the disk fills; the rest is
// written until the system refuses it, so a failure always carries the system's reason ("No space
// left on device"). The IoError names the file. With flush, the bytes are handed to the system too.
IoStatus writeFully(QFileDevice& file, QByteArrayView bytes, bool flush = false);

// A file written whole and atomically in pieces, for content too large to build at once: append to
// buffer(); each MiB gathered goes to the disk; commit() writes the rest and only then puts the file
// in place of the old one. The first failure is kept and commit() reports it, leaving the old file.
class ChunkedSaveFile
{
public:
    explicit ChunkedSaveFile(const QString& path);
    ~ChunkedSaveFile();
    ChunkedSaveFile(const ChunkedSaveFile&) = delete;
    ChunkedSaveFile& operator=(const ChunkedSaveFile&) = delete;

    IoStatus open();
    QByteArray& buffer() { return m_buffer; }
    // Sends the buffer to the file once it holds a MiB or more; false once a write has failed.
    bool writeIfFull();
    IoStatus commit();
    // Drops what was written; the old file stays.
    void cancel();

private:
    bool writeBuffer(bool flush);

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_buffer;
    IoStatus m_failure;
};

IoResult<QByteArray> readWholeFile(const QString& path);
IoStatus writeWholeFileAtomically(const QString& path, const QByteArray& bytes);

// Whether folder (created when missing) takes a new file with content: a scratch file is written,
// flushed to the device and removed. Catches a read-only or full disk before work that needs it.
IoStatus probeFolderForWriting(const QString& folder);
