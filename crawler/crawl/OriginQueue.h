#pragma once

#include "crawl/UrlTable.h"
#include "web/FetchLimits.h"
#include "web/LinkCategory.h"
#include "web/RobotsTxt.h"

#include <QByteArray>
#include <QString>

class QDataStream;

#include <chrono>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

// One origin's (scheme, host and port) share of the crawl and the politeness it is owed: the URLs
// waiting for it in the order they were found, its robots.txt and the state of its fetch, the
// requests running, and when the next may start. No request starts before robots.txt is read, more
// than the window allows at once (one when a delay is set), or before the host is ready: a delay
// (the limits' hostDelayMs or a longer Crawl-delay) runs from each answer, a 429 or 503 spares the
// host as its Retry-After asks, up to maxRetryAfterSeconds, or with a backoff that doubles with each
// such answer in a row. SilentHostTimeouts timeouts in a row make the host silent until it answers.
//
// The window, the requests that may be in flight at once (streams of one connection, or connections),
// fits the host: it starts at StartWindow and grows while answers keep their speed, doubling each
// round of answers until the first sign of load and by one a round after that, up to the limits'
// connectionsPerHost. It shrinks at once when the host shows load: to three quarters when an answer's
// first byte comes SlowFactor times later than the fastest seen so far (plus SlowMarginMs), at most
// once a round, and by half on a 429, a 503 or a timeout. So a far host is asked many at a time, and
// a host that slows down under the crawl is asked fewer.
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
    // The window's start, and what makes an answer slow: its first byte later than SlowFactor times
    // the fastest first byte of the host, plus SlowMarginMs (so that a host answering in a fraction of
    // a millisecond is not thought slow for a few milliseconds more).
    static constexpr int StartWindow = 4;
    static constexpr int SlowFactor = 2;
    static constexpr qint64 SlowMarginMs = 20;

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
    // The URLs waiting, in their order.
    std::vector<UrlId> waiting() const { return {m_queue.cbegin(), m_queue.cend()}; }
    // Requests started and not yet ended, robots.txt's included.
    int active() const { return m_active; }

    Turn turn(TimePoint now) const;
    // Whether a request that is none of the queue's (a sitemap, a probe) may start now: robots.txt is
    // read, the host is not being spared and the window has room.
    bool mayStartOther(TimePoint now) const
    {
        return m_robots == RobotsState::Ready && now >= m_readyAt && m_active < window();
    }
    // No request starts before this.
    TimePoint readyAt() const { return m_readyAt; }
    // The URL that waited longest, when turn(now) is Request. It counts as running only once
    // requestStarted() says so: one that gets its verdict without a request does not.
    std::optional<UrlId> takeNext(TimePoint now);
    void requestStarted() { ++m_active; }
    // A request ended at now, robots.txt's too, its answer's first byte firstByteMs after it was sent
    // (negative when unknown). An answer ends the silent streak, and one other than 429 or 503 the
    // busy streak too; a timeout adds to the silent streak. The window grows or shrinks as said above.
    // The delay runs from now.
    void requestEnded(TimePoint now, Reply reply, qint64 firstByteMs = -1);
    // Requests that may be in flight at once now; 1 when a delay is set.
    int window() const { return m_delayMs > 0 ? 1 : m_window; }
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

    // The queue's state for a crawl's checkpoint, and back: its URLs are not in it (the crawler keeps
    // them), and requests running then, robots.txt's too, are as if never started. A wait is kept as
    // the time left of it at now, which restore() counts from its own now.
    void writeTo(QDataStream& out, TimePoint now) const;
    void readFrom(QDataStream& in, TimePoint now);

private:
    void waitUntil(TimePoint time);
    void adaptWindow(Reply reply, qint64 firstByteMs);
    void shrinkWindow(int to);

    QByteArray m_url; // scheme://host:port
    std::deque<UrlId> m_queue;
    RobotsState m_robots = RobotsState::Unknown;
    RobotsTxt m_rules;
    std::optional<LinkCategory> m_failure;
    QString m_failureDetail;
    int m_connectionsPerHost = 1;
    int m_maxRetryAfterSeconds = 0;
    int m_maxCrawlDelayMs = 0; // a robots.txt Crawl-delay counts up to this
    int m_delayMs = 0;         // the least time between an answer and the next request; one at a time when set
    int m_active = 0;
    int m_timeoutsInARow = 0;
    int m_busyInARow = 0;            // 429 and 503 answers in a row, for the backoff
    bool m_robotsAskedAgain = false; // robots.txt answered 429 or 503 once and was asked for again
    TimePoint m_readyAt;             // the host is backing off or being spared until then
    int m_window = StartWindow;      // see above
    bool m_slowStart = true;         // the window doubles each round until the first sign of load
    int m_answersThisRound = 0;      // good answers since the window last grew
    // Answers since the window last shrank; as if long ago before the first shrink.
    qint64 m_answersSinceShrink = std::numeric_limits<int>::max();
    qint64 m_fastestMs = -1; // the fastest first byte of an answer; -1 before the first
};
