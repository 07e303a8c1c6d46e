#include "Platform.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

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

std::optional<QString> secretFileProblem(const QString& path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("it is not a plain file");
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("others than its owner may read or write it (mode %1); make it the owner's "
                              "alone: chmod 600 %2")
            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'))
            .arg(path);
    return std::nullopt;
}

} // namespace Platform
