#pragma once

#include "platform/IoError.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <memory>

// One scratch file of the engine's store: records appended during the crawl, read back from the start
// once it is done, by any number of readers at once. The first write that fails is kept, and records
// appended after it are dropped, so that reading back says not every record was kept, and why. The
// file goes with the StoreFile.
class StoreFile
{
public:
    // what names the records in messages: "links found", "pages' words".
    explicit StoreFile(QString what) : m_what(std::move(what)) {}

    // Opens a new file in folder (created if missing), named after pattern ("links-XXXXXX.tmp").
    IoStatus open(const QString& folder, const QString& pattern);
    bool isOpen() const { return m_file != nullptr; }
    // The file (it gets a name in its folder from now on); empty when not open.
    QString fileName() const { return m_file ? m_file->fileName() : QString(); }
    // Records appended (and kept, unless failure() says otherwise).
    qint64 count() const { return m_count; }

    void append(QByteArrayView record);
    // Writes out what is buffered; a failure is kept as the store's failure.
    void flush();
    // The first write to the file that failed, if any; records appended after it are lost.
    const IoStatus& failure() const { return m_failure; }

    // The file opened once more, on a handle of its own, at the first record: readers do not disturb
    // each other or the appending, but see only what was written out. Fails when not every record was
    // kept, when some are still buffered (flush() first), or when the file cannot be opened.
    IoResult<std::unique_ptr<QFile>> openToRead() const;
    // "the <what> cannot be read back from the engine's store: " and the reason, naming the file.
    IoError unreadable(const QString& reason) const;

private:
    void writePending();

    QString m_what;
    std::unique_ptr<QTemporaryFile> m_file;
    QByteArray m_pending; // records appended, written out a chunk at a time: one write for many records
    IoStatus m_failure;
    qint64 m_count = 0;
};
