/*
 * Removes, moves and flushes files and folders, using std::filesystem and, on Unix, direct system
 * calls. Removal and moving work on the entry a path names, so a link there is handled as a link.
 * Library errors come back through error codes and are turned into an IoError.
 */
#include "FileTree.h"

#include <QFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

std::filesystem::path nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

IoError errorAt(const QString& path, const std::error_code& error)
{
    return IoError{path, QString::fromLocal8Bit(error.message().c_str())};
}

} // namespace

IoStatus removeTree(const QString& path)
{
    // remove_all looks at path itself without following it, and never descends into a link.
    std::error_code error;
    std::filesystem::remove_all(nativePath(path), error);
    if (error)
        return errorAt(path, error);
    return std::nullopt;
}

IoStatus moveEntry(const QString& from, const QString& to)
{
    std::error_code error;
    // symlink_status does not follow links, so a link to a folder passes the check below and is
    // replaced by the rename. An error set here is overwritten by the rename's own result.
    const std::filesystem::file_status target = std::filesystem::symlink_status(nativePath(to), error);
    if (std::filesystem::is_directory(target))
        return IoError{to, u"a folder of that name is in the way"_s};
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    if (error)
        return errorAt(to, error);
    return std::nullopt;
}

bool isSymbolicLink(const QString& path)
{
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(nativePath(path), error));
}

// A file that is not open has handle -1 and yields false on Unix.
bool syncFileToDisk(QFileDevice& file)
{
#ifdef Q_OS_UNIX
    return file.handle() >= 0 && ::fsync(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

// Best effort: a path that cannot be opened is skipped silently.
void syncFileSystemOf(const QString& path)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
#else
    Q_UNUSED(path);
#endif
}
