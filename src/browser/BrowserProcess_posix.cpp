/*
 * Runs a child program whose descriptors 3 and 4 are pipes to the engine, and moves bytes over
 * them without blocking. start() forks, then waits on a third pipe for word of a failed exec
 * before it fills the members. Outgoing bytes pass through a queue, since the pipe may take only
 * part of them: write() appends and flush() sends what fits, so flush() must be called again while
 * bytes remain. readAvailable() drains the other direction. stop() closes both pipes, kills the
 * process group and reaps the child; the destructor and start() go through it too.
 */
#include "BrowserProcess.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The browser's ends of the pipes, by the protocol's convention.
constexpr int BrowserReads = 3;
constexpr int BrowserWrites = 4;

// Leaves -1 behind, so a second call on the same descriptor does nothing.
void closeQuietly(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool makePipe(int ends[2])
{
    return ::pipe2(ends, O_CLOEXEC) == 0;
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void execBrowser(const char* program, char* const* argv, int reads, int writes, int failure)
{
    // Moved out of the way first, so that neither lands on the other's number.
    reads = ::fcntl(reads, F_DUPFD, 10);
    writes = ::fcntl(writes, F_DUPFD, 10);
    // dup2 clears close-on-exec on the copy, so 3 and 4 stay open through execv although makePipe
    // set the flag on the originals.
    if (reads < 0 || writes < 0 || ::dup2(reads, BrowserReads) < 0 || ::dup2(writes, BrowserWrites) < 0)
        ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    // The signal mask survives exec; a SIGTERM left blocked would make stop() wait out its whole
    // grace time.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing else of the engine's (sockets, stores) goes to the browser; the failure pipe closes on exec.
    for (int fd = BrowserWrites + 1; fd < 1024; ++fd) {
        if (fd != failure)
            ::close(fd);
    }
    ::execv(program, argv);
    // Reached only when execv failed. The parent, blocked reading the other end, takes these bytes
    // as the reason.
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(failure, &error, sizeof error);
    ::_exit(127);
}

} // namespace

BrowserProcess::~BrowserProcess()
{
    stop(0);
}

QStringList BrowserProcess::pipeArguments(const QString& profileFolder)
{
    QStringList arguments{u"--remote-debugging-pipe"_s,
                          u"--user-data-dir="_s + profileFolder,
                          u"--no-first-run"_s,
                          u"--no-default-browser-check"_s,
                          u"--disable-background-networking"_s,
                          u"--disable-component-update"_s,
                          u"--disable-sync"_s};
    if (::geteuid() == 0)
        arguments << u"--no-sandbox"_s;
    return arguments;
}

bool BrowserProcess::start(const QString& program, const QStringList& arguments, QString* failure)
{
    stop(0);
    // A browser that ends while a command is written to it must not end the engine.
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // Built before the fork, as allocating memory in the child is not safe when the engine has
    // other threads. The pointers in argv point into these arrays, so words must outlive them
    // unchanged.
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int toBrowser[2] = {-1, -1};
    int fromBrowser[2] = {-1, -1};
    int execFailure[2] = {-1, -1};
    if (!makePipe(toBrowser) || !makePipe(fromBrowser) || !makePipe(execFailure)) {
        *failure = u"no pipe to the browser could be made: "_s + QString::fromLocal8Bit(std::strerror(errno));
        // Pipes not reached by the failing condition still hold -1 and are skipped.
        for (int* ends : {toBrowser, fromBrowser, execFailure}) {
            closeQuietly(ends[0]);
            closeQuietly(ends[1]);
        }
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0)
        execBrowser(argv[0], argv.data(), toBrowser[0], fromBrowser[1], execFailure[1]);
    // The parent must drop its copies of the child's ends: while it held them, neither the read
    // below nor readAvailable() would ever see end of file.
    closeQuietly(toBrowser[0]);
    closeQuietly(fromBrowser[1]);
    closeQuietly(execFailure[1]);
    if (pid < 0) {
        *failure = u"the browser could not be started: "_s + QString::fromLocal8Bit(std::strerror(errno));
        closeQuietly(toBrowser[1]);
        closeQuietly(fromBrowser[0]);
        closeQuietly(execFailure[0]);
        return false;
    }
    // Blocks until exec closes the child's end (got is 0) or the child reports: for a missing
    // program it sends ENOENT, got equals sizeof error and start() fails.
    int error = 0;
    ssize_t got;
    do
        got = ::read(execFailure[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    closeQuietly(execFailure[0]);
    if (got == ssize_t(sizeof error)) {
        // The child is already exiting; waiting for it here keeps it from staying a zombie.
        int status = 0;
        ::waitpid(pid, &status, 0);
        *failure = program + u" could not be started: "_s + QString::fromLocal8Bit(std::strerror(error));
        closeQuietly(toBrowser[1]);
        closeQuietly(fromBrowser[0]);
        return false;
    }
    m_pid = pid;
    m_toBrowser = toBrowser[1];
    m_fromBrowser = fromBrowser[0];
    for (const int fd : {m_toBrowser, m_fromBrowser})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}

bool BrowserProcess::readAvailable(QByteArray& into)
{
    if (m_fromBrowser < 0)
        return false;
    char buffer[64 * 1024];
    while (true) {
        const ssize_t got = ::read(m_fromBrowser, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // Bytes read before the end are already in into, so a caller should still use them after
        // false.
        return false; // end of file, or the pipe failed
    }
}

bool BrowserProcess::write(QByteArrayView bytes)
{
    if (m_toBrowser < 0)
        return false;
    // Goes behind whatever is still queued, so commands reach the browser in the order they were
    // written.
    m_queued.append(bytes);
    flush();
    return m_toBrowser >= 0;
}

bool BrowserProcess::flush()
{
    while (m_toBrowser >= 0 && hasQueuedWrites()) {
        const ssize_t wrote =
            ::write(m_toBrowser, m_queued.constData() + m_queuedFrom, size_t(m_queued.size() - m_queuedFrom));
        if (wrote > 0) {
            // With 100 bytes queued and 60 taken, the offset becomes 60 and the next round offers
            // the last 40.
            m_queuedFrom += wrote;
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        closeQuietly(m_toBrowser); // the browser no longer reads
    }
    if (!hasQueuedWrites() || m_toBrowser < 0) {
        m_queued.clear();
        m_queuedFrom = 0;
    }
    return hasQueuedWrites();
}

void BrowserProcess::stop(int graceMs)
{
    closeQuietly(m_toBrowser);
    closeQuietly(m_fromBrowser);
    m_queued.clear();
    m_queuedFrom = 0;
    if (m_pid <= 0)
        return;
    const pid_t pid = pid_t(m_pid);
    // Cleared before waiting, so a later stop() cannot signal a process id the system may have
    // reused.
    m_pid = 0;
    int status = 0;
    if (graceMs > 0) {
        ::kill(-pid, SIGTERM);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < graceMs) {
            // Polled every 20 ms without blocking, so a browser that ends early does not cost the
            // full grace time.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ::kill(-pid, SIGKILL); // helpers still running, if any
                return;
            }
            QThread::msleep(20);
        }
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}
