#pragma once

#include "platform/IoError.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <memory>

// How far a store file had come: the bytes written out and the records they hold. A crawl's checkpoint
// keeps it, and a resumed crawl cuts the file back to it.
struct StoreMark
{
    qint64 bytes = 0;
    qint64 count = 0;
};

// One file of the engine's store: records appended during the crawl, read back from the start
// once it is done, by any number of readers at once. The first write that fails is kept, and records
// appended after it are dropped, so that reading back says not every record was kept, and why. A
// scratch file goes with the StoreFile; a file opened at a path of its own stays, for a resumed crawl.
class StoreFile
{
public:
    // what names the records in messages: "links found", "pages' words".
    explicit StoreFile(QString what) : m_what(std::move(what)) {}

    // Opens a new file in folder (created if missing), named after pattern ("links-XXXXXX.tmp").
    IoStatus open(const QString& folder, const QString& pattern);
    // Opens the file at path (created when missing), cut back to from: what a checkpoint recorded, or
    // nothing for a new crawl. Fails when the file holds less than from says.
    IoStatus openAt(const QString& path, StoreMark from = {});
    bool isOpen() const { return m_file != nullptr; }
    // Closes the file (a scratch file goes with it); the records are not read back after this.
    void close() { m_file.reset(); }
    // The file (it gets a name in its folder from now on); empty when not open.
    QString fileName() const { return m_file ? m_file->fileName() : QString(); }
    // Records appended (and kept, unless failure() says otherwise).
    qint64 count() const { return m_count; }

    void append(QByteArrayView record);
    // Writes out what is buffered; a failure is kept as the store's failure.
    void flush();
    // Writes out what is buffered and has it put on the disk, for a checkpoint that counts on it.
    void sync();
    // What has been written out so far (flush() first).
    StoreMark mark() const { return {m_written, m_count - m_pendingCount}; }
    // The first write to the file that failed, if any; records appended after it are lost.
    const IoStatus& failure() const { return m_failure; }

    // The file opened once more, on a handle of its own, at the first record: readers do not disturb
    // each other or the appending, but see only what was written out. Fails when not every record was
    // kept, when some are still buffered (flush() first), or when the file cannot be opened.
    IoResult<std::unique_ptr<QFile>> openToRead() const;
    // "the <what> cannot be read back from the engine's store: " and the reason, naming the file.
    IoError unreadable(const QString& reason) const;

private:
    // Appends from now on to file, which holds what at says.
    void take(std::unique_ptr<QFile> file, StoreMark at);
    void writePending();

    QString m_what;
    std::unique_ptr<QFile> m_file;
    QByteArray m_pending;      // records appended, written out a chunk at a time: one write for many records
    qint64 m_pendingCount = 0; // the records in m_pending
    qint64 m_written = 0;      // bytes written out
    IoStatus m_failure;
    qint64 m_count = 0;
};
