#include "OriginQueue.h"

#include <QtGlobal>

#include <utility>

OriginQueue::OriginQueue(QByteArray url, const FetchLimits& limits, bool useRobots)
    : m_url(std::move(url)), m_robots(useRobots ? RobotsState::Unknown : RobotsState::Ready),
      m_connectionsPerHost(limits.connectionsPerHost), m_maxRetryAfterSeconds(limits.maxRetryAfterSeconds),
      m_maxCrawlDelayMs(limits.maxCrawlDelayMs), m_delayMs(limits.hostDelayMs),
      m_window(qMin(StartWindow, limits.connectionsPerHost))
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
    return !m_queue.empty() && m_active < window() ? Turn::Request : Turn::Idle;
}

std::optional<UrlId> OriginQueue::takeNext(TimePoint now)
{
    if (turn(now) != Turn::Request)
        return std::nullopt;
    const UrlId id = m_queue.front();
    m_queue.pop_front();
    return id;
}

void OriginQueue::requestEnded(TimePoint now, Reply reply, qint64 firstByteMs)
{
    --m_active;
    adaptWindow(reply, firstByteMs);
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
    m_delayMs = qMax(m_delayMs, qMin(m_rules.crawlDelayMs(), m_maxCrawlDelayMs));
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

void OriginQueue::adaptWindow(Reply reply, qint64 firstByteMs)
{
    ++m_answersSinceShrink;
    switch (reply) {
    case Reply::Answer:
        break;
    case Reply::BusyAnswer:
    case Reply::Timeout:
        shrinkWindow(m_window / 2);
        return;
    case Reply::Failure:
        return;
    }
    if (firstByteMs < 0)
        return;
    if (m_fastestMs >= 0 && firstByteMs > SlowFactor * m_fastestMs + SlowMarginMs) {
        // One shrink a round: the answers of requests sent before it would only say the same again.
        if (m_answersSinceShrink >= m_window)
            shrinkWindow(m_window * 3 / 4);
        return;
    }
    m_fastestMs = m_fastestMs < 0 ? firstByteMs : qMin(m_fastestMs, firstByteMs);
    if (++m_answersThisRound >= m_window) {
        m_window = qMin(m_slowStart ? m_window * 2 : m_window + 1, m_connectionsPerHost);
        m_answersThisRound = 0;
    }
}

void OriginQueue::shrinkWindow(int to)
{
    m_window = qMax(to, 1);
    m_slowStart = false;
    m_answersThisRound = 0;
    m_answersSinceShrink = 0;
}

void OriginQueue::waitUntil(TimePoint time)
{
    m_readyAt = qMax(m_readyAt, time);
}
