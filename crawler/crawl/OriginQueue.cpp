/*
 * Decides when one host may be sent its next request and how many may run at once. turn() tells
 * the caller what to do: wait, fetch the robots rules, or take a URL with takeNext(). Each outcome
 * comes back through requestEnded(), which resizes the window of parallel requests and sets the
 * delay, while recordBusy() adds longer waits. Both kinds of wait meet in m_readyAt, and writeTo()
 * and readFrom() carry the state over a checkpoint.
 */
#include "OriginQueue.h"

#include <QDataStream>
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
    // The wait is tested before the robots state, so a second try for the robots rules also waits
    // until the host is ready.
    if (now < m_readyAt)
        return Turn::Waiting;
    if (m_robots == RobotsState::Unknown)
        return Turn::FetchRobots;
    return !m_queue.empty() && m_active < window() ? Turn::Request : Turn::Idle;
}

std::optional<UrlId> OriginQueue::takeNext(TimePoint now)
{
    // Nothing is taken unless turn() allows it, and m_active is not raised here.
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
    // The busy row is left alone because recordBusy() counts it. The server did answer, so the
    // timeout row ends.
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
    // Without a Retry-After the wait doubles with each busy answer in a row: the fourth waits 8
    // times FirstBackoffMs, up to the limit. The shift stops at 20 so that a long row cannot
    // overflow it.
    const qint64 waitMs = retryAfterSeconds
                              ? qMin(*retryAfterSeconds, qint64(m_maxRetryAfterSeconds)) * 1000 // no overflow
                              : qMin(FirstBackoffMs << qMin(m_busyInARow, 20), limitMs);
    ++m_busyInARow;
    waitUntil(now + std::chrono::milliseconds(waitMs));
    // With a limit of 120 seconds, a server asking for 3600 still gets a wait of 120, but the
    // empty result says that this is less than it asked for.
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
    // The rules can only lengthen the delay: 500 ms with a crawl delay of 10,000 and a cap of
    // 5,000 becomes 5,000.
    m_delayMs = qMax(m_delayMs, qMin(m_rules.crawlDelayMs(), m_maxCrawlDelayMs));
}

void OriginQueue::setUnreachable(LinkCategory category, const QString& detail)
{
    // Ready, so that turn() hands out the queued URLs instead of asking for the robots rules
    // again.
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
        // A window of 8 becomes 4, and shrinkWindow() keeps it at 1 or more.
        shrinkWindow(m_window / 2);
        return;
    case Reply::Failure:
        return;
    }
    if (firstByteMs < 0)
        return;
    // A slow answer neither counts towards growth nor changes the fastest time it is measured
    // against.
    if (m_fastestMs >= 0 && firstByteMs > SlowFactor * m_fastestMs + SlowMarginMs) {
        // One shrink a round: the answers of requests sent before it would only say the same again.
        if (m_answersSinceShrink >= m_window)
            shrinkWindow(m_window * 3 / 4);
        return;
    }
    m_fastestMs = m_fastestMs < 0 ? firstByteMs : qMin(m_fastestMs, firstByteMs);
    // The window grows once a full window of quick answers is in: 2, 4, 8 at first, then by one
    // after any shrink, up to the connection limit.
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
    // A wait is only ever moved later, so a short delay after one answer cannot cut off a long
    // wait set by another.
    m_readyAt = qMax(m_readyAt, time);
}

void OriginQueue::writeTo(QDataStream& out, TimePoint now) const
{
    // Stored as the time left, which readFrom() adds to its own now; rounding up keeps a part of a
    // millisecond from being lost.
    const qint64 waitMs =
        now < m_readyAt ? std::chrono::ceil<std::chrono::milliseconds>(m_readyAt - now).count() : qint64(0);
    // A fetch under way does not outlive the checkpoint. Restored as Fetching, the host would stay
    // idle with no answer to come.
    const RobotsState robots = m_robots == RobotsState::Fetching ? RobotsState::Unknown : m_robots;
    out << m_url << qint32(robots);
    m_rules.writeTo(out);
    out << bool(m_failure) << qint32(m_failure.value_or(LinkCategory::Unchecked)) << m_failureDetail
        << qint32(m_timeoutsInARow) << qint32(m_busyInARow) << m_robotsAskedAgain << waitMs << qint32(m_window)
        << m_slowStart << qint32(m_answersThisRound) << m_answersSinceShrink << m_fastestMs;
}

void OriginQueue::readFrom(QDataStream& in, TimePoint now)
{
    qint32 robots = 0;
    in >> m_url >> robots;
    m_rules = RobotsTxt::readFrom(in);
    bool failed = false;
    qint32 failure = 0;
    qint32 timeouts = 0;
    qint32 busy = 0;
    qint64 waitMs = 0;
    qint32 window = 0;
    qint32 answersThisRound = 0;
    in >> failed >> failure >> m_failureDetail >> timeouts >> busy >> m_robotsAskedAgain >> waitMs >> window >>
        m_slowStart >> answersThisRound >> m_answersSinceShrink >> m_fastestMs;
    m_robots = robots == qint32(RobotsState::Ready) ? RobotsState::Ready : RobotsState::Unknown;
    m_failure.reset();
    if (failed && failure >= 0 && failure < LinkCategoryCount)
        m_failure = LinkCategory(failure);
    m_timeoutsInARow = qMax(0, int(timeouts));
    m_busyInARow = qMax(0, int(busy));
    // No request is running after a restore, whatever was running when the state was written.
    m_active = 0;
    m_readyAt = now + std::chrono::milliseconds(qBound<qint64>(
                          0, waitMs, qint64(m_maxRetryAfterSeconds) * 1000 + RobotsTxt::MaxCrawlDelayMs));
    // The limit may differ from the one in force at the checkpoint: a saved window of 16 under a
    // limit of 8 becomes 8.
    m_window = qBound(1, int(window), qMax(1, m_connectionsPerHost));
    m_answersThisRound = qMax(0, int(answersThisRound));
    // The delay is not in the stream, so it is worked out again from the restored rules, as in
    // setRobots().
    if (m_robots == RobotsState::Ready)
        m_delayMs = qMax(m_delayMs, qMin(m_rules.crawlDelayMs(), m_maxCrawlDelayMs));
}
