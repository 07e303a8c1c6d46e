#include "RunSession.h"

#include "contract/EngineContract.h"
#include "platform/EngineLock.h"
#include "platform/Platform.h"
#include "run/LogSummary.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// The closing lines of a log fit many times over; a log of any size is read in constant time.
constexpr qint64 LogTailBytes = 64 * 1024;

} // namespace

RunSession::RunSession(const QString& workFolder, QObject* parent) : QObject(parent), m_workFolder(workFolder)
{
    m_progressTimer.setInterval(ProgressPollMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &RunSession::pollProgress);
    m_graceTimer.setSingleShot(true);
    m_graceTimer.setInterval(StopGraceMs);
    connect(&m_graceTimer, &QTimer::timeout, this, &RunSession::forceStop);
}

void RunSession::begin(qint64 pid)
{
    m_pid = pid;
    m_stopRequested = false;
    m_forced = false;
    m_progress.reset();
    m_lastNews = QDateTime::currentDateTime();
    m_sinceNews.start();
    m_graceTimer.stop();
    m_progressTimer.start();
}

bool RunSession::requestStop()
{
    if (!isActive())
        return false;
    if (m_stopRequested)
        return true;
    if (!Platform::askProcessToStop(m_pid)) {
        // No way to ask (or it has just gone): what is still holding the lock is ended at once.
        forceStop();
        return m_forced;
    }
    m_stopRequested = true;
    m_graceTimer.start();
    return true;
}

void RunSession::forceStop()
{
    if (!isActive())
        return;
    // Only while the lock file is held: an engine that has left may have had its number reused.
    const QString lock = EngineContract::lockFilePath(m_workFolder);
    if (clearAbandonedEngineLock(lock) == EngineLockState::Held && Platform::endProcess(m_pid))
        m_forced = true;
}

void RunSession::pollProgress()
{
    if (!isActive())
        return;
    const QString lock = EngineContract::lockFilePath(m_workFolder);
    if (const qint64 holder = engineLockHolder(lock); holder > 0 && holder != m_pid) {
        Q_EMIT lockTakenByAnother(holder);
        return;
    }
    if (readSnapshot()) {
        m_lastNews = QDateTime::currentDateTime();
        m_sinceNews.restart();
        Q_EMIT progressChanged(*m_progress);
    } else if (m_sinceNews.elapsed() >= m_stallNoticeMs && QFileInfo(lock).isFile()) {
        Q_EMIT progressStalled(m_lastNews);
    }
}

bool RunSession::readSnapshot()
{
    const std::optional<EngineContract::RunProgress> read =
        EngineContract::readProgressFile(EngineContract::progressFilePath(m_workFolder));
    // Another engine's snapshot, or one left from an earlier run, is not this run's.
    if (!read || read->pid != m_pid)
        return false;
    const bool changed = !m_progress || m_progress->elapsedMs != read->elapsedMs || m_progress->state != read->state;
    m_progress = read;
    return changed;
}

QString RunSession::end(bool lockAbandoned)
{
    if (isActive() && readSnapshot()) // the engine's last snapshot, written as it left
        Q_EMIT progressChanged(*m_progress);
    m_progressTimer.stop();
    m_graceTimer.stop();
    const RunEnd how = m_forced ? RunEnd::Forced : lockAbandoned ? RunEnd::Abandoned : RunEnd::LockRemoved;
    const QString text = runEndText(readLatestLogTail(m_workFolder), m_progress, how);
    m_pid = 0;
    return text;
}

void RunSession::drop()
{
    m_progressTimer.stop();
    m_graceTimer.stop();
    m_pid = 0;
}

QString readLatestLogTail(const QString& workFolder)
{
    const QString path = latestLogPath(workFolder);
    QFile log(path);
    if (path.isEmpty() || !log.open(QIODevice::ReadOnly))
        return {};
    if (log.size() > LogTailBytes && !log.seek(log.size() - LogTailBytes))
        return {};
    QStringDecoder decoder(QStringDecoder::System);
    return decoder(log.read(LogTailBytes));
}
