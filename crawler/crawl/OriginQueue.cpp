#include "OriginQueue.h"

#include <QtGlobal>

#include <utility>

OriginQueue::OriginQueue(QByteArray url, const FetchLimits& limits, bool useRobots)
    : m_url(std::move(url)), m_robots(useRobots ? RobotsState::Unknown : RobotsState::Ready),
      m_connectionsPerHost(limits.connectionsPerHost), m_maxRetryAfterSeconds(limits.maxRetryAfterSeconds),
      m_delayMs(limits.hostDelayMs)
{
}

OriginQueue::Turn OriginQueue::turn(TimePoint now) const
{
    if (m_robots == RobotsState::Fetching)
        return Turn::Idle;
    if (now < m_readyAt)
        return Turn::Waiting;
    if (m_robots == RobotsState::Unknown)
        return Turn::FetchRobots;
    const int perHost = m_delayMs > 0 ? 1 : m_connectionsPerHost;
    return !m_queue.empty() && m_active < perHost ? Turn::Request : Turn::Idle;
}

std::optional<UrlId> OriginQueue::takeNext(TimePoint now)
{
    if (turn(now) != Turn::Request)
        return std::nullopt;
    const UrlId id = m_queue.front();
    m_queue.pop_front();
    return id;
}

void OriginQueue::requestEnded(TimePoint now, Reply reply)
{
    --m_active;
    switch (reply) {
    case Reply::Answer:
        m_busyInARow = 0;
        m_timeoutsInARow = 0;
        break;
    case Reply::BusyAnswer:
        m_timeoutsInARow = 0;
        break;
    case Reply::Timeout:
        ++m_timeoutsInARow;
        break;
    case Reply::Failure:
        break;
    }
    // The delay runs from the answer, so that the server sees requests at least this far apart.
    if (m_delayMs > 0)
        waitUntil(now + std::chrono::milliseconds(m_delayMs));
}

std::optional<qint64> OriginQueue::recordBusy(TimePoint now, std::optional<qint64> retryAfterSeconds)
{
    const qint64 limitMs = qint64(m_maxRetryAfterSeconds) * 1000;
    const qint64 waitMs = retryAfterSeconds
                              ? qMin(*retryAfterSeconds, qint64(m_maxRetryAfterSeconds)) * 1000 // no overflow
                              : qMin(FirstBackoffMs << qMin(m_busyInARow, 20), limitMs);
    ++m_busyInARow;
    waitUntil(now + std::chrono::milliseconds(waitMs));
    if (retryAfterSeconds && *retryAfterSeconds > m_maxRetryAfterSeconds)
        return std::nullopt;
    return waitMs;
}

void OriginQueue::robotsFetchStarted()
{
    m_robots = RobotsState::Fetching;
    ++m_active;
}

void OriginQueue::setRobots(RobotsTxt rules)
{
    m_robots = RobotsState::Ready;
    m_rules = std::move(rules);
    m_delayMs = qMax(m_delayMs, m_rules.crawlDelayMs());
}

void OriginQueue::setUnreachable(LinkCategory category, const QString& detail)
{
    m_robots = RobotsState::Ready;
    m_failure = category;
    m_failureDetail = detail;
}

bool OriginQueue::robotsBusy(TimePoint now, std::optional<qint64> retryAfterSeconds)
{
    // Busy, not gone: asked once more when the host is ready again, before any of its URLs. A wait
    // longer than the engine waits, or a second busy answer, leaves it to the rules standing for it.
    if (m_robotsAskedAgain || !recordBusy(now, retryAfterSeconds))
        return false;
    m_robotsAskedAgain = true;
    m_robots = RobotsState::Unknown;
    return true;
}

void OriginQueue::waitUntil(TimePoint time)
{
    m_readyAt = qMax(m_readyAt, time);
}
