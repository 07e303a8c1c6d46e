#pragma once

#include "crawl/EngineConfig.h"
#include "crawl/PageParser.h"
#include "crawl/UrlTable.h"
#include "web/CrawlUrl.h"
#include "web/Fetcher.h"
#include "web/HtmlPage.h"
#include "web/RobotsTxt.h"

#include "platform/EcmaRegex.h"
#include "platform/IoError.h"

#include <QElapsedTimer>
#include <QHash>

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

class CrawlLog;
class CrawlStores;

// The crawl: from the start URL, every page in scope is fetched and parsed and the links found on it
// are followed (internal pages) or checked (everything else), each distinct URL once. Requests for
// one server wait for its robots.txt, keep to the per-host connection limit, and go out in the order
// the links were found. Redirects come back to the crawl one hop at a time, so each hop passes the
// same scope, expression and robots.txt tests as a link.
class Crawler
{
public:
    enum class Outcome { Completed, StartFailed, Interrupted, WriteFailed };

    // Links found go to the stores' link store; with the stores' staging folder open, crawled pages
    // and the images and style sheets they show are staged there for the HTML Help report, and with
    // their word store open, the pages' words go there for the site-search index.
    Crawler(const EngineConfig& config, const FetchLimits& limits, CrawlLog& log, CrawlStores& stores);
    ~Crawler();

    Outcome run();

    const UrlTable& urls() const { return m_urls; }
    UrlId startUrl() const { return m_start; }
    QString startFailure() const { return m_startFailure; }
    // Why the crawl could not be recorded, after WriteFailed: the log's or a store's first failed write.
    IoError writeFailure() const;
    qint64 pagesCrawled() const { return m_pagesCrawled; }
    qint64 requestsMade() const { return m_requests; }

private:
    // A fetch of an origin's robots.txt carries this bit in its tag beside the origin's index; every
    // other fetch carries the id of its URL.
    static constexpr quint64 RobotsTag = quint64(1) << 32;
    // Timeouts in a row after which a host counts as silent: its waiting URLs are reported as timed
    // out without a request each. Any answer from the host ends the streak.
    static constexpr int SilentHostTimeouts = 3;

    enum class RobotsState { Unknown, Fetching, Ready };
    struct Origin
    {
        QByteArray url; // scheme://host:port
        RobotsState robots = RobotsState::Unknown;
        RobotsTxt rules;
        std::optional<LinkCategory> failure; // robots.txt could not be fetched: the host is unusable
        QString failureDetail;
        std::deque<UrlId> queue;
        int active = 0;
        int timeoutsInARow = 0;
        bool pending = false; // listed in m_pendingOrigins
    };
    using Clock = std::chrono::steady_clock;
    struct Retry
    {
        Clock::time_point due;
        UrlId id;
    };

    UrlId admit(const QUrl& url, LinkKind kind, quint8 redirectDepth);
    // The same for a URL already normalised and encoded; it is parsed only when new.
    UrlId admitEncoded(const QByteArray& encoded, LinkKind kind, quint8 redirectDepth);
    void wantAsPage(UrlId id);
    void wantCopy(UrlId id);
    bool keepCopy(UrlId id, const FetchResult& result);
    bool ignored(const QByteArray& url);
    bool writeFailed() const;
    void enqueue(UrlId id);
    int originOf(UrlId id);
    void dispatch();
    void dispatchOrigin(int originIndex);
    void startRobotsFetch(int originIndex);
    void releaseDueRetries();
    int pollTimeoutMs() const;
    void handle(FetchResult&& result);
    void handleRobots(int originIndex, const FetchResult& result);
    void noteTransfer(UrlId id, const FetchResult& result);
    void handleAnswer(UrlId id, FetchResult&& result);
    void handleRedirect(UrlId id, const QByteArray& location);
    void handlePage(UrlId id, FetchResult&& result);
    void handleParsed(ParseResult&& parsed);
    void finish(UrlId id, LinkCategory category, const QString& detail);
    void logUrl(UrlId id, const QString& note);
    void logProgress(bool force);

    const EngineConfig& m_config;
    FetchLimits m_limits;
    CrawlLog& m_log;
    CrawlStores& m_stores;
    UrlRules m_rules;
    CrawlScope m_scope;
    std::optional<EcmaRegex> m_ignore;
    bool m_ignoreErrorLogged = false;
    QByteArray m_productToken;
    Fetcher m_fetcher;
    PageParser m_parser;

    UrlTable m_urls;
    std::vector<Origin> m_origins;
    QHash<QByteArray, int> m_originIndex;
    std::vector<int> m_pendingOrigins;
    std::vector<Retry> m_retries;
    qint64 m_queued = 0;

    UrlId m_start = NoUrl;
    UrlId m_startChainEnd = NoUrl; // the last hop so far of the start URL's redirects
    QString m_startFailure;
    qint64 m_pagesCrawled = 0;
    qint64 m_requests = 0;
    QElapsedTimer m_sinceProgress;
};
