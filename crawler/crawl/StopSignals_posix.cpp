#include "StopSignals.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

volatile std::sig_atomic_t g_signal = 0;
int g_pipe[2] = {-1, -1};

extern "C" void onStopSignal(int number)
{
    if (g_signal == 0)
        g_signal = number;
    if (g_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    }
}

} // namespace

namespace StopSignals {

void install()
{
    if (g_pipe[0] < 0 && ::pipe(g_pipe) == 0) {
        for (const int fd : g_pipe) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A job manager that went away must not kill the engine by closing its console.
    ::signal(SIGPIPE, SIG_IGN);
    // A file that reaches the process's size limit fails its write (EFBIG) instead of killing the
    // engine, so the failure is reported like a full disk.
    ::signal(SIGXFSZ, SIG_IGN);
}

bool requested()
{
    return g_signal != 0;
}

QString signalName()
{
    switch (g_signal) {
    case 0:
        return {};
    case SIGINT:
        return u"SIGINT"_s;
    case SIGTERM:
        return u"SIGTERM"_s;
    default:
        return u"signal "_s + QString::number(int(g_signal));
    }
}

int wakeDescriptor()
{
    return g_pipe[0];
}

} // namespace StopSignals
