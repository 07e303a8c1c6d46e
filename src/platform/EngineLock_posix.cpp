#include "EngineLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long a held file is tried again before it counts as another engine's: the job manager's look
// holds it for a moment too.
constexpr int BusyTries = 25;
constexpr long BusyPauseNs = 20'000'000;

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
    struct stat held
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

QString failure(const QString& path, int error)
{
    return path + u": "_s + QString::fromLocal8Bit(std::strerror(error));
}

// Puts this process's id in the held file, in place of whatever an engine before it left there.
bool writeOwnPid(int fd)
{
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) == pid.size();
}

qint64 readPid(int fd)
{
    char text[24] = {};
    const ssize_t read = ::pread(fd, text, sizeof text - 1, 0);
    if (read <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(text, int(read)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// Takes the exclusive hold, trying again for a moment while someone else has it.
bool lockAlone(int fd)
{
    for (int tries = 0;; ++tries) {
        if (lockRetrying(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK || tries + 1 >= BusyTries)
            return false;
        const timespec pause{0, BusyPauseNs};
        ::nanosleep(&pause, nullptr);
    }
}

enum class Created
{
    Yes,
    NameTaken,
    Unsupported,
    Failed
};

// Creates the lock file already held and with this process's id in it: a new file under a name of this
// process's own, held, then linked to the lock file's name, which fails when another engine got there
// first.
Created createHeld(const QByteArray& native, int& fdOut, int& error)
{
    const QByteArray temporary = native + '.' + QByteArray::number(qint64(::getpid()));
    ::unlink(temporary.constData()); // left by a process of the same number that died here
    const int fd = ::open(temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        return Created::Failed;
    }
    if (lockRetrying(fd, LOCK_EX) < 0 || !writeOwnPid(fd)) {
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

std::optional<EngineLockRefusal> EngineLock::acquire(const QString& path)
{
    release();
    const QByteArray native = QFile::encodeName(path);
    bool linkable = true;
    // The file may be removed or created by others between any two of our steps: each attempt starts
    // again from what the name holds then.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (linkable ? 0 : O_CREAT), 0644);
        if (fd < 0 && errno == ENOENT && linkable) {
            int error = 0;
            switch (createHeld(native, fd, error)) {
            case Created::Yes:
                m_handle = fd;
                m_path = path;
                return std::nullopt;
            case Created::NameTaken:
                continue;
            case Created::Unsupported:
                linkable = false;
                continue;
            case Created::Failed:
                return EngineLockRefusal{0, failure(path, error)};
            }
        }
        if (fd < 0 && errno == ELOOP) {
            // A link where the lock file belongs: the link goes, not what it leads to.
            if (::unlink(native.constData()) < 0 && errno != ENOENT)
                return EngineLockRefusal{0, failure(path, errno)};
            continue;
        }
        if (fd < 0)
            return EngineLockRefusal{0, failure(path, errno)};
        if (!lockAlone(fd)) {
            const int error = errno;
            const qint64 holder = error == EWOULDBLOCK ? readPid(fd) : 0;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return EngineLockRefusal{holder, {}};
            return EngineLockRefusal{0, failure(path, error)};
        }
        if (isNamedFile(fd, native)) {
            if (!writeOwnPid(fd)) {
                const int error = errno;
                ::close(fd);
                return EngineLockRefusal{0, failure(path, error)};
            }
            m_handle = fd;
            m_path = path;
            return std::nullopt;
        }
        ::close(fd);
    }
    return EngineLockRefusal{0, path + u": the lock file keeps disappearing"_s};
}

void EngineLock::release()
{
    if (m_handle < 0)
        return;
    // Removed while held, so an engine that opened the file meanwhile sees the name gone once it gets
    // its hold, and makes a new file.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(int(m_handle));
    m_handle = -1;
}

EngineLockState clearAbandonedEngineLock(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) {
        // A link is no engine's lock file (an engine never holds one): it is removed as a link.
        return ::unlink(native.constData()) == 0 ? EngineLockState::Abandoned : EngineLockState::Absent;
    }
    if (fd < 0) {
        // A file that cannot be opened cannot be told from a live engine's: it is waited for.
        return errno == ENOENT || errno == ENOTDIR ? EngineLockState::Absent : EngineLockState::Held;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
        ::close(fd);
        return EngineLockState::Absent;
    }
    EngineLockState state = EngineLockState::Held;
    // An engine's hold refuses this one. Where the file system has no locks (errors other than "would
    // block") the file is waited for, as before locks were looked at.
    if (lockRetrying(fd, LOCK_EX | LOCK_NB) == 0 && isNamedFile(fd, native)) {
        // Removed while held, as an engine's release does: an engine that opened the file meanwhile
        // finds the name gone once it gets its hold, and makes a new file. A file that cannot be
        // removed (a read-only folder) still belongs to a run that is over; the next engine takes it
        // over.
        ::unlink(native.constData());
        state = EngineLockState::Abandoned;
    }
    ::close(fd);
    return state;
}

qint64 engineLockHolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return 0;
    const qint64 pid = readPid(fd);
    ::close(fd);
    return pid;
}
