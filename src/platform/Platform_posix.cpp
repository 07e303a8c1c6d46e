/*
 * Implements the platform functions with POSIX calls: signals to other processes, a pipe filled in
 * advance, and a permission check on secret files. Both stop functions go through one guarded
 * helper. The pipe is filled completely before it is returned, so its size limits what can be
 * passed.
 */
#include "Platform.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Platform {

QString executableSuffix()
{
    return {};
}

QString shortPath(const QString& path)
{
    return path;
}

namespace {

// The round trip through pid_t refuses numbers it cannot hold: with a 32-bit pid_t, 4294967297
// would otherwise be cut to 1 and signal the wrong process.
bool sendSignal(qint64 pid, int signal)
{
    // 0 and negative numbers name process groups: never signalled from here.
    return pid > 0 && pid == qint64(pid_t(pid)) && ::kill(pid_t(pid), signal) == 0;
}

} // namespace

bool askProcessToStop(qint64 pid)
{
    return sendSignal(pid, SIGTERM);
}

bool endProcess(qint64 pid)
{
    return sendSignal(pid, SIGKILL);
}

IoResult<int> pipeHolding(const QByteArray& bytes)
{
    const auto failure = [](const QString& reason) { return IoError{QStringLiteral("(pipe)"), reason}; };
    int ends[2] = {-1, -1};
    if (::pipe(ends) != 0)
        return failure(QString::fromLocal8Bit(std::strerror(errno)));
    // With close-on-exec set, a started program does not inherit the reading end by itself; it has
    // to be passed on explicitly.
    for (const int end : ends)
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    // Never wait on a pipe that nobody reads yet: what does not fit is an error, not a freeze.
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
#ifdef F_SETPIPE_SZ
    // The result of enlarging the pipe is not checked, because a pipe left too small shows up as
    // EAGAIN in the loop below.
    if (bytes.size() > 64 * 1024)
        ::fcntl(ends[1], F_SETPIPE_SZ, int(bytes.size()));
#endif
    qsizetype written = 0;
    // A write may take only part of the bytes, so each round continues at written. Empty input
    // skips the loop, and the reader meets the end at once.
    while (written < bytes.size()) {
        const ssize_t n = ::write(ends[1], bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString reason = n < 0 && errno == EAGAIN ? QStringLiteral("the bytes do not fit in a pipe")
                                                            : QString::fromLocal8Bit(std::strerror(errno));
            ::close(ends[0]);
            ::close(ends[1]);
            return failure(reason);
        }
        written += n;
    }
    ::close(ends[1]);
    return ends[0];
}

void closeDescriptor(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}

std::optional<QString> secretFileProblem(const QString& path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("it is not a plain file");
    // Any group or other bit is refused: 0640 leaves 040 after the mask, while 0600 and 0400 leave
    // 0.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("others than its owner may read or write it (mode %1); make it the owner's "
                              "alone: chmod 600 %2")
            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'))
            .arg(path);
    return std::nullopt;
}

} // namespace Platform
