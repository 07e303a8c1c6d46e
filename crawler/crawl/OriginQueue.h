#pragma once

#include "crawl/UrlTable.h"
#include "web/FetchLimits.h"
#include "web/LinkCategory.h"
#include "web/RobotsTxt.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <deque>
#include <optional>

// One origin's (scheme, host and port) share of the crawl and the politeness it is owed: the URLs
// waiting for it in the order they were found, its robots.txt and the state of its fetch, the
// requests running, and when the next may start. No request starts before robots.txt is read, more
// than connectionsPerHost at once (one when a delay is set), or before the host is ready: a delay
// (the limits' hostDelayMs or a longer Crawl-delay) runs from each answer, a 429 or 503 spares the
// host as its Retry-After asks, up to maxRetryAfterSeconds, or with a backoff that doubles with each
// such answer in a row. SilentHostTimeouts timeouts in a row make the host silent until it answers.
// The queue reads no clock: the time comes in with each call, so its rules can be run at any pace.
// It decides when; what a URL's verdict is, and the requests themselves, are the crawler's.
class OriginQueue
{
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // Timeouts in a row after which the host counts as silent; any answer from it ends the streak.
    static constexpr int SilentHostTimeouts = 3;
    // The first wait after a 429 or 503 without a Retry-After; it doubles with each such answer in a
    // row, up to the limits' maxRetryAfterSeconds.
    static constexpr qint64 FirstBackoffMs = 1000;

    enum class RobotsState
    {
        Unknown,
        Fetching,
        Ready
    };
    // What the origin may do at a time.
    enum class Turn
    {
        Idle,        // nothing: robots.txt is being fetched, or no URL may start now
        Waiting,     // the host is spared until readyAt()
        FetchRobots, // robots.txt must be fetched before anything else
        Request,     // takeNext() hands out a URL
    };
    // How a request ended, as far as politeness goes.
    enum class Reply
    {
        Answer,     // an HTTP answer other than 429 and 503
        BusyAnswer, // 429 or 503
        Timeout,
        Failure, // no answer, and not a timeout: refused, reset, a TLS or DNS failure...
    };

    // With useRobots false the origin's robots.txt is never asked for and allows everything.
    OriginQueue(QByteArray url, const FetchLimits& limits, bool useRobots);

    const QByteArray& url() const { return m_url; }

    // Queues a URL to wait for its turn.
    void add(UrlId id) { m_queue.push_back(id); }
    bool hasWaiting() const { return !m_queue.empty(); }
    // Requests started and not yet ended, robots.txt's included.
    int active() const { return m_active; }

    Turn turn(TimePoint now) const;
    // No request starts before this.
    TimePoint readyAt() const { return m_readyAt; }
    // The URL that waited longest, when turn(now) is Request. It counts as running only once
    // requestStarted() says so: one that gets its verdict without a request does not.
    std::optional<UrlId> takeNext(TimePoint now);
    void requestStarted() { ++m_active; }
    // A request ended at now, robots.txt's too. An answer ends the silent streak, and one other than
    // 429 or 503 the busy streak too; a timeout adds to the silent streak. The delay runs from now.
    void requestEnded(TimePoint now, Reply reply);
    // A 429 or 503 answer at now with the Retry-After it asked for (seconds), if any: the host is spared
    // for that long, at most maxRetryAfterSeconds, or for the backoff. The wait in milliseconds; no
    // value when Retry-After asks for longer than the limit (the host is still spared up to the limit).
    std::optional<qint64> recordBusy(TimePoint now, std::optional<qint64> retryAfterSeconds);
    // Timed out SilentHostTimeouts times in a row: its waiting URLs are to be given up without a request.
    bool silent() const { return m_timeoutsInARow >= SilentHostTimeouts; }

    RobotsState robotsState() const { return m_robots; }
    const RobotsTxt& robots() const { return m_rules; }
    // Its robots.txt could not be fetched: the category and detail every URL of the host gets.
    std::optional<LinkCategory> failure() const { return m_failure; }
    const QString& failureDetail() const { return m_failureDetail; }
    void robotsFetchStarted();
    // robots.txt read, or stood for by allow-all or disallow-all rules; a Crawl-delay longer than the
    // host's delay becomes its delay.
    void setRobots(RobotsTxt rules);
    // The server could not be reached for robots.txt.
    void setUnreachable(LinkCategory category, const QString& detail);
    // robots.txt answered 429 or 503 at now: true when it is to be asked again once the host is ready
    // (the first such answer, and a wait within the limit); false when the rules must stand for it.
    bool robotsBusy(TimePoint now, std::optional<qint64> retryAfterSeconds);

private:
    void waitUntil(TimePoint time);

    QByteArray m_url; // scheme://host:port
    std::deque<UrlId> m_queue;
    RobotsState m_robots = RobotsState::Unknown;
    RobotsTxt m_rules;
    std::optional<LinkCategory> m_failure;
    QString m_failureDetail;
    int m_connectionsPerHost = 1;
    int m_maxRetryAfterSeconds = 0;
    int m_delayMs = 0; // the least time between an answer and the next request; one at a time when set
    int m_active = 0;
    int m_timeoutsInARow = 0;
    int m_busyInARow = 0;            // 429 and 503 answers in a row, for the backoff
    bool m_robotsAskedAgain = false; // robots.txt answered 429 or 503 once and was asked for again
    TimePoint m_readyAt;             // the host is backing off or being spared until then
};
