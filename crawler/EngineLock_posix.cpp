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

} // namespace

EngineLock::~EngineLock()
{
    release();
}

QString EngineLock::acquire(const QString& path)
{
    release();
    const QByteArray native = QFile::encodeName(path);
    // Another engine may remove the file between our open and our hold: then the hold is on a file
    // that no longer has the name, and we start again with a new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return path + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
        if (lockRetrying(fd, LOCK_SH) < 0) {
            const int error = errno;
            ::close(fd);
            return path + u": "_s + QString::fromLocal8Bit(std::strerror(error));
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(native.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            m_fd = fd;
            m_path = path;
            return {};
        }
        ::close(fd);
    }
    return path + u": the lock file keeps disappearing"_s;
}

void EngineLock::release()
{
    if (m_fd < 0)
        return;
    // Only the last holder gets the exclusive hold; it removes the name while it holds it, so an engine
    // that opened the file meanwhile sees the name gone once it gets its own hold, and makes a new file.
    if (lockRetrying(m_fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}
