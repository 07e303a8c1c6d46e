#include "WholeFile.h"

#include "platform/FileTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {

// A save file writes through a link to the link's target. A link at the name of a file written here is
// not the program's to follow: it is removed, and the new file takes its place.
IoStatus removeLinkAt(const QString& path)
{
    return isSymbolicLink(path) ? removeTree(path) : std::nullopt;
}

} // namespace

IoStatus writeFully(QFileDevice& file, QByteArrayView bytes, bool flush)
{
    // When the system takes a buffered write only in part, Qt reports the failure without the
    // system's reason; the next attempt writes the rest or fails with it. So a failure is tried once
    // more before it counts.
    bool retried = false;
    const auto failed = [&file, &retried] {
        if (retried)
            return true;
        retried = true;
        file.unsetError();
        return false;
    };
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        if (written > 0)
            done += qsizetype(written);
        else if (failed())
            return IoError{file.fileName(), file.errorString()};
    }
    while (flush && !file.flush()) {
        if (failed())
            return IoError{file.fileName(), file.errorString()};
    }
    return std::nullopt;
}

ChunkedSaveFile::ChunkedSaveFile(const QString& path) : m_path(path), m_file(std::make_unique<QSaveFile>(path)) {}

ChunkedSaveFile::~ChunkedSaveFile() = default;

IoStatus ChunkedSaveFile::open()
{
    if (IoStatus removed = removeLinkAt(m_path))
        m_failure = std::move(removed);
    else if (!m_file->open(QIODevice::WriteOnly))
        m_failure = IoError{m_path, m_file->errorString()};
    return m_failure;
}

bool ChunkedSaveFile::writeBuffer(bool flush)
{
    if (!m_failure) {
        if (const IoStatus failed = writeFully(*m_file, m_buffer, flush))
            m_failure = IoError{m_path, failed->reason};
    }
    m_buffer.resize(0); // keeps the allocation for the next piece
    return !m_failure;
}

bool ChunkedSaveFile::writeIfFull()
{
    constexpr qsizetype Piece = 1 << 20;
    return m_buffer.size() < Piece ? !m_failure : writeBuffer(false);
}

IoStatus ChunkedSaveFile::commit()
{
    // Flushed before the commit: Qt's commit can rename a file whose last write failed into place.
    if (!writeBuffer(true)) {
        m_file->cancelWriting();
        return m_failure;
    }
    if (!m_file->commit())
        m_failure = IoError{m_path, m_file->errorString()};
    return m_failure;
}

void ChunkedSaveFile::cancel()
{
    m_file->cancelWriting();
}

IoResult<QByteArray> readWholeFile(const QString& path)
{
    if (QFileInfo(path).isDir())
        return IoError{path, u"is a folder, not a file"_s};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return IoError{path, file.errorString()};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return IoError{path, file.errorString()};
    return bytes;
}

IoStatus writeWholeFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (IoStatus removed = removeLinkAt(path))
        return removed;
    if (QFileInfo(path).isDir())
        return IoError{path, u"a folder of that name exists"_s};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return IoError{path, file.errorString()};
    // Flushed before the commit: Qt's commit can rename a file whose last write failed into place.
    if (const IoStatus failed = writeFully(file, bytes, true)) {
        file.cancelWriting();
        return IoError{path, failed->reason};
    }
    if (!file.commit())
        return IoError{path, file.errorString()};
    return std::nullopt;
}

IoStatus probeFolderForWriting(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return IoError{folder, u"the folder cannot be created"_s};
    QTemporaryFile probe(folder + u"/.write-probe-XXXXXX"_s);
    if (!probe.open())
        return IoError{folder, probe.errorString()};
    // A page's worth of bytes: a disk with no block left fails here, not only one with no inode left.
    if (const IoStatus failed = writeFully(probe, QByteArray(4096, ' '), true))
        return IoError{folder, failed->reason};
    return std::nullopt;
}
