#pragma once

#include "contract/RunProgress.h"
#include "run/RunEndText.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

// One run of the engine as the job manager follows it, beside the run monitor (which alone decides
// when the run is over): its progress snapshot read about twice a second, a stop asked for and, if
// the engine does not stop in time, forced, and the account of how it ended.
class RunSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int ProgressPollMs = 500;
    // How long a stopping engine has to write its reports before it is ended.
    static constexpr int StopGraceMs = 10'000;
    // How long an engine that holds the lock file may go without a new snapshot before the window
    // says so: it publishes about twice a second while it crawls.
    static constexpr int StallNoticeMs = 30'000;

    // workFolder holds the lock file, the snapshot and the log pointer.
    explicit RunSession(const QString& workFolder, QObject* parent = nullptr);

    // Starts following the engine with process id pid (> 0), forgetting any earlier run.
    void begin(qint64 pid);
    bool isActive() const { return m_pid > 0; }
    qint64 pid() const { return m_pid; }
    bool stopRequested() const { return m_stopRequested; }

    // Asks the engine to stop; ends it when it still holds the lock file StopGraceMs later. False
    // when it could not be asked (it has just ended, or the system has no way to ask).
    bool requestStop();
    // The run is over (the monitor found the lock file gone, or abandoned): stops following it and
    // returns the line that says how it ended.
    QString end(bool lockAbandoned);
    // Stops following the run without an account of it (another engine took the folder over).
    void drop();

    // This run's latest snapshot, if the engine has published one.
    const std::optional<EngineContract::RunProgress>& progress() const { return m_progress; }
    // One look at the snapshot file and the lock file: progressChanged() when the snapshot holds
    // something new of this run; progressStalled() when there has been nothing new for the stall
    // notice's time while the lock file is there; lockTakenByAnother() when another engine holds it.
    void pollProgress();
    void setStallNoticeMs(int ms) { m_stallNoticeMs = ms; }

Q_SIGNALS:
    void progressChanged(const EngineContract::RunProgress& progress);
    // Nothing new since lastNews (the run's start, or its last new snapshot).
    void progressStalled(const QDateTime& lastNews);
    // Another engine (process pid) holds the lock file: this run's engine left, or refused to start
    // because that one was at work. The run is over; the monitor is this window's no more.
    void lockTakenByAnother(qint64 pid);

private:
    void forceStop();
    // Reads the snapshot file; true when it holds something new of this run.
    bool readSnapshot();

    QString m_workFolder;
    qint64 m_pid = 0;
    bool m_stopRequested = false;
    bool m_forced = false;
    std::optional<EngineContract::RunProgress> m_progress;
    QDateTime m_lastNews;
    QElapsedTimer m_sinceNews;
    int m_stallNoticeMs = StallNoticeMs;
    QTimer m_progressTimer;
    QTimer m_graceTimer;
};

// The last bytes of the engine's latest log in workFolder (the log pointer's file), enough for its
// closing lines and summary sentence, as text in the system code page; empty when there is none.
QString readLatestLogTail(const QString& workFolder);
