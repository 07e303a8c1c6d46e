/*
 * Gathers records in memory and writes them to one file in chunks, keeping the first failure for
 * whoever reads the store back. Both open and openAt end in take, which resets the buffer, the
 * counts and the failure. After that append fills the buffer and writePending empties it; flush or
 * sync must follow the last append before openToRead gives out a handle.
 */
#include "StoreFile.h"

#include "platform/FileTree.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

IoStatus StoreFile::open(const QString& folder, const QString& pattern)
{
    if (!QDir().mkpath(folder))
        return IoError{folder, u"the folder cannot be created"_s};
    auto file = std::make_unique<QTemporaryFile>(folder + u'/' + pattern);
    if (!file->open())
        return IoError{file->fileName(), file->errorString()};
    take(std::move(file), {});
    return std::nullopt;
}

void StoreFile::take(std::unique_ptr<QFile> file, StoreMark at)
{
    // Replacing the pointer destroys the file held before, and a QTemporaryFile removes itself
    // from the disk then.
    m_file = std::move(file);
    m_pending.clear();
    m_pendingCount = 0;
    m_written = at.bytes;
    m_failure.reset();
    m_count = at.count;
}

IoStatus StoreFile::openAt(const QString& path, StoreMark from)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return IoError{path, u"its folder cannot be created"_s};
    auto file = std::make_unique<QFile>(path);
    // ReadWrite creates a missing file but does not empty an existing one, so the bytes that the
    // mark counts survive.
    if (!file->open(QIODevice::ReadWrite))
        return IoError{path, file->errorString()};
    if (file->size() < from.bytes)
        return IoError{path, u"it holds "_s + QString::number(file->size()) + u" bytes, fewer than the " +
                                 QString::number(from.bytes) + u" the checkpoint counts"};
    // Cuts off what was written after the mark; the default mark of 0 bytes empties the file. The
    // seek makes the next write follow the kept bytes instead of overwriting them from the start.
    if (!file->resize(from.bytes) || !file->seek(from.bytes))
        return IoError{path, file->errorString()};
    take(std::move(file), from);
    return std::nullopt;
}

void StoreFile::append(QByteArrayView record)
{
    constexpr qsizetype ChunkBytes = 64 * 1024;
    if (m_failure)
        return;
    if (!m_file) {
        m_failure = IoError{QString(), u"the store was not opened"_s};
        return;
    }
    m_pending += record;
    ++m_count;
    ++m_pendingCount;
    // Records of 100 bytes are written out at the 656th, when the buffer reaches 65,600 bytes.
    if (m_pending.size() >= ChunkBytes)
        writePending();
}

void StoreFile::writePending()
{
    if (m_pending.isEmpty() || m_failure)
        return;
    m_failure = writeFully(*m_file, m_pending);
    if (!m_failure)
        m_written += m_pending.size();
    m_pending.resize(0); // keeps its room for the next chunk
    m_pendingCount = 0;
}

void StoreFile::flush()
{
    if (!m_file)
        return;
    writePending();
    // QFile has a buffer of its own, so writing m_pending to it is not enough for another handle
    // to see the records.
    if (!m_failure && !m_file->flush())
        m_failure = IoError{m_file->fileName(), m_file->errorString()};
}

void StoreFile::sync()
{
    flush();
    if (m_file && !m_failure && !syncFileToDisk(*m_file))
        m_failure = IoError{m_file->fileName(), u"it cannot be put on the disk: "_s + qt_error_string()};
}

IoResult<std::unique_ptr<QFile>> StoreFile::openToRead() const
{
    if (m_failure)
        return unreadable(u"not every one could be kept: "_s + m_failure->reason);
    if (!m_file)
        return unreadable(u"the store was not opened"_s);
    if (!m_pending.isEmpty() || m_file->bytesToWrite() > 0)
        return unreadable(u"some are not yet written out to it"_s);
    auto file = std::make_unique<QFile>(m_file->fileName());
    if (!file->open(QIODevice::ReadOnly))
        return unreadable(file->errorString());
    return file;
}

IoError StoreFile::unreadable(const QString& reason) const
{
    return IoError{fileName(), u"the "_s + m_what + u" cannot be read back from the engine's store: " + reason};
}
