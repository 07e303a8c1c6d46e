/*
 * Watches the lock file with one timer that runs at two paces: a long wait before the first look,
 * then quick polling while an engine holds the file. The first look that finds it unheld announces
 * the end.
 */
#include "RunMonitor.h"

#include "platform/EngineLock.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

RunMonitor::RunMonitor(const QString& lockFilePath, QObject* parent)
    : QObject(parent), m_lockFilePath(lockFilePath), m_timer(new QTimer(this))
{
    m_timer->setObjectName(u"TimerKSW"_s);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &RunMonitor::tick);
}

void RunMonitor::arm()
{
    // Set anew because stop() can leave the polling interval behind.
    m_timer->setInterval(FirstLookMs);
    m_timer->start();
}

void RunMonitor::stop()
{
    m_timer->stop();
}

bool RunMonitor::lockFilePresent() const
{
    return QFileInfo(m_lockFilePath).isFile();
}

void RunMonitor::tick()
{
    const EngineLockState state = clearAbandonedEngineLock(m_lockFilePath);
    if (state == EngineLockState::Held) {
        m_timer->setInterval(PollMs);
        m_timer->start();
        return;
    }
    // Stored before the signal, so that its slots can already read lastRunAbandoned().
    m_lastRunAbandoned = state == EngineLockState::Abandoned;
    Q_EMIT engineFinished();
    m_timer->stop();
    m_timer->setInterval(FirstLookMs);
}
