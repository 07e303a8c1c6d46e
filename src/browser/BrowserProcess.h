#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A browser started to be driven over the DevTools protocol through a pair of pipes: it reads
// commands from its descriptor 3 and writes answers and events to its descriptor 4, so no port is
// opened. It runs in a process group of its own with nothing else of the engine's open, its output
// thrown away; ending it ends the whole group.
class BrowserProcess
{
public:
    BrowserProcess() = default;
    ~BrowserProcess();
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    // The arguments every browser started here takes, before its own: the pipe, the profile folder
    // (a fresh one each time), no first-run pages, no traffic of its own; and, as root, where the
    // browser refuses its sandbox, none.
    static QStringList pipeArguments(const QString& profileFolder);
    // Starts program with arguments; false, with failure saying why, when it cannot be started.
    bool start(const QString& program, const QStringList& arguments, QString* failure);
    bool isRunning() const { return m_pid > 0; }
    qint64 pid() const { return m_pid; }
    // The descriptor the browser's messages come on, for a wait on it; -1 when not running.
    int readDescriptor() const { return m_fromBrowser; }

    // Appends what the browser has written and can be read without waiting; false once the browser
    // has closed its end (it ended).
    bool readAvailable(QByteArray& into);
    // Queues bytes for the browser and writes what the pipe takes without waiting; false once the
    // browser no longer reads.
    bool write(QByteArrayView bytes);
    // Writes more of what is queued; whether anything is still queued after.
    bool flush();
    bool hasQueuedWrites() const { return m_queued.size() > m_queuedFrom; }

    // Asks the browser to end (SIGTERM to its group), waits up to graceMs for it, then kills the
    // group; the process is reaped either way.
    void stop(int graceMs = 2000);

private:
    qint64 m_pid = 0;
    int m_toBrowser = -1;
    int m_fromBrowser = -1;
    QByteArray m_queued;
    qsizetype m_queuedFrom = 0;
};
