#include "EngineLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int lockRetrying(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation);
    while (result < 0 && errno == EINTR);
    return result;
}

// Whether fd is the file that path names now (it may have been removed or replaced since it was opened).
bool isNamedFile(int fd, const QByteArray& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

QString failure(const QString& path, int error)
{
    return path + u": "_s + QString::fromLocal8Bit(std::strerror(error));
}

enum class Created { Yes, NameTaken, Unsupported, Failed };

// Creates the lock file already held: a new file under a name of this process's own, held, then linked
// to the lock file's name, which fails when another engine got there first.
Created createHeld(const QByteArray& native, int& fdOut, int& error)
{
    const QByteArray temporary = native + '.' + QByteArray::number(qint64(::getpid()));
    ::unlink(temporary.constData()); // left by a process of the same number that died here
    const int fd = ::open(temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        return Created::Failed;
    }
    if (lockRetrying(fd, LOCK_SH) < 0) {
        error = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        return Created::Failed;
    }
    const int linked = ::link(temporary.constData(), native.constData());
    error = errno;
    ::unlink(temporary.constData());
    if (linked == 0) {
        fdOut = fd;
        return Created::Yes;
    }
    ::close(fd);
    if (error == EEXIST)
        return Created::NameTaken;
    // Some file systems have no hard links; there the file is created under its own name.
    return error == EPERM || error == ENOTSUP || error == ENOSYS ? Created::Unsupported : Created::Failed;
}

} // namespace

EngineLock::~EngineLock()
{
    release();
}

QString EngineLock::acquire(const QString& path)
{
    release();
    const QByteArray native = QFile::encodeName(path);
    bool linkable = true;
    // The file may be removed or created by others between any two of our steps: each attempt starts
    // again from what the name holds then.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | (linkable ? 0 : O_CREAT), 0644);
        if (fd < 0 && errno == ENOENT && linkable) {
            int error = 0;
            switch (createHeld(native, fd, error)) {
            case Created::Yes:
                m_handle = fd;
                m_path = path;
                return {};
            case Created::NameTaken:
                continue;
            case Created::Unsupported:
                linkable = false;
                continue;
            case Created::Failed:
                return failure(path, error);
            }
        }
        if (fd < 0)
            return failure(path, errno);
        if (lockRetrying(fd, LOCK_SH) < 0) {
            const int error = errno;
            ::close(fd);
            return failure(path, error);
        }
        if (isNamedFile(fd, native)) {
            m_handle = fd;
            m_path = path;
            return {};
        }
        ::close(fd);
    }
    return path + u": the lock file keeps disappearing"_s;
}

void EngineLock::release()
{
    if (m_handle < 0)
        return;
    const int fd = int(m_handle);
    // Only the last holder gets the exclusive hold; it removes the name while it holds it, so an engine
    // that opened the file meanwhile sees the name gone once it gets its own hold, and makes a new file.
    if (lockRetrying(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(fd);
    m_handle = -1;
}

EngineLockState clearAbandonedEngineLock(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A file that cannot be opened cannot be told from a live engine's: it is waited for.
        return errno == ENOENT || errno == ENOTDIR ? EngineLockState::Absent : EngineLockState::Held;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
        ::close(fd);
        return EngineLockState::Absent;
    }
    EngineLockState state = EngineLockState::Held;
    // An engine's shared hold refuses the exclusive one. Where the file system has no locks (errors
    // other than "would block") the file is waited for, as before locks were looked at.
    if (lockRetrying(fd, LOCK_EX | LOCK_NB) == 0 && isNamedFile(fd, native)) {
        // Removed while held, as an engine's release does: an engine that opened the file meanwhile
        // finds the name gone once it gets its hold, and makes a new file. A file that cannot be
        // removed (a read-only folder) still belongs to a run that is over; the next engine takes it over.
        ::unlink(native.constData());
        state = EngineLockState::Abandoned;
    }
    ::close(fd);
    return state;
}
