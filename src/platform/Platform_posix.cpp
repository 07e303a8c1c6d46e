#include "Platform.h"

#include <csignal>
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

} // namespace Platform
