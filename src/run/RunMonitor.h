#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// Follows a running crawl engine through its lock file. The monitor's whole state is its timer
// TimerKSW: disabled (idle), armed at 12000 ms (waiting for the first look) or at 60 ms (polling
// while an engine holds the lock file). A lock file that no engine holds (platform/EngineLock.h)
// ends the run like a removed one, so an engine that died never leaves the window waiting.
class RunMonitor : public QObject
{
    Q_OBJECT

public:
    static constexpr int FirstLookMs = 12000;
    static constexpr int PollMs = 60;

    explicit RunMonitor(const QString& lockFilePath, QObject* parent = nullptr);

    // Sets the interval to 12000 ms and enables the timer: the first look comes then.
    void arm();
    // Disables the timer; the interval stays as it is.
    void stop();
    // One look at the lock file: held by an engine → poll every 60 ms; absent, or abandoned by an
    // engine that died (it is removed then) → engineFinished(), timer disabled, interval back to
    // 12000 ms. A folder of that name counts as absent.
    void tick();

    bool isActive() const { return m_timer->isActive(); }
    int interval() const { return m_timer->interval(); }
    bool lockFilePresent() const;
    // Whether the run that engineFinished() last announced left its lock file behind: its engine
    // stopped without finishing (killed, crashed, out of memory).
    bool lastRunAbandoned() const { return m_lastRunAbandoned; }

Q_SIGNALS:
    // The lock file was gone, or abandoned, at a look: the job buttons may come back.
    void engineFinished();

private:
    QString m_lockFilePath;
    QTimer* m_timer; // TimerKSW, a child of the monitor
    bool m_lastRunAbandoned = false;
};
