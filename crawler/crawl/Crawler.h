#pragma once

#include "crawl/EngineConfig.h"
#include "crawl/LinkResultCache.h"
#include "crawl/OriginQueue.h"
#include "crawl/PageParser.h"
#include "crawl/SiteChecks.h"
#include "crawl/UrlTable.h"
#include "render/RenderTypes.h"
#include "web/CrawlUrl.h"
#include "web/Fetcher.h"
#include "web/HtmlPage.h"
#include "web/RobotsTxt.h"
#include "web/TextSimilarity.h"

#include "contract/CrawlSettings.h"
#include "platform/EcmaRegex.h"
#include "platform/IoError.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CrawlLog;
class CrawlStores;
class QDataStream;
class Renderer;

// The crawl: from the start URL, every page in scope is fetched and parsed and the links found on it
// are followed (internal pages) or checked (everything else), each distinct URL once. Requests for
// one server wait for its robots.txt, keep to the per-host connection limit and delay, and go out in
// the order the links were found. A server that answers 429 or 503 is waited for, as its Retry-After
// asks or with a growing backoff, before any of its requests go on. Each server's OriginQueue decides
// when its requests may go; the crawler makes them and gives the verdicts. A link that failed in a way
// that may pass is asked once more when everything else is done. Redirects come back to the crawl one
// hop at a time, so each hop passes the same scope, expression and robots.txt tests as a link.
class Crawler
{
public:
    enum class Outcome
    {
        Completed,
        StartFailed,
        Interrupted,
        WriteFailed
    };

    // How far the crawl has come: URLs with a verdict so far (those robots.txt or the project's
    // pattern excluded included), those whose verdict is "broken", and those still to be asked for.
    struct Progress
    {
        qint64 pagesCrawled = 0;
        qint64 linksChecked = 0;
        qint64 brokenLinks = 0;
        qint64 urlsWaiting = 0;
    };
    struct ProgressListener
    {
        std::function<bool()> isDue;     // whether a report is wanted now
        std::function<int()> msUntilDue; // how long the crawl may wait before the next
        std::function<void(const Progress&)> report;
    };

    // Links found go to the stores' link store; with the stores' staging folder open, crawled pages
    // and the images and style sheets they show are staged there for the HTML Help report, and with
    // their word store open, the pages' words go there for the site-search index.
    // With checkFragments, the anchors of pages and the fragments of links go to the stores' fragment
    // checks.
    Crawler(const EngineConfig& config, const FetchLimits& limits, CrawlLog& log, CrawlStores& stores,
            bool checkFragments = true);
    ~Crawler();

    // Ends when the crawl is over, a stop signal arrives or a write fails. After an interruption or a
    // failed write the stores hold everything answered so far, so reports can be made of it.
    Outcome run();
    // What lets requests in to a site behind a login; each request gets only what its URL is granted.
    // The access outlives the crawler.
    void setAccess(const SiteAccess* access) { m_access = access; }
    // The good answers of external links remembered from earlier runs: a fresh one is taken instead of
    // a request, and what this run learns of external links goes back into it. With internal, the same
    // goes for internal links that are only checked; a page the crawl reads is always fetched. The
    // cache outlives the crawler.
    void setResultCache(LinkResultCache* cache, bool internal = false)
    {
        m_resultCache = cache;
        m_rememberInternal = internal;
    }
    // Links whose answer came from the cache.
    qint64 linksRemembered() const { return m_remembered; }
    // Pages read once more as a browser leaves them after their scripts have run (render/Renderer): every
    // page the crawl reads, or only those that look built by script (PageShape::looksBuiltByScript).
    // The links found only then are followed and recorded as found after rendering; a page that could
    // not be rendered keeps the links of the page as sent, and the log says why.
    void setRendering(EngineContract::RenderJavaScript mode, const RenderSettings& settings);
    struct RenderCounts
    {
        qint64 rendered = 0;
        qint64 notRendered = 0;
        qint64 linksFound = 0; // links found only after rendering
        qint64 browserPeakBytes = 0;
    };
    RenderCounts renderCounts() const;
    // The pages that could not be rendered, and why: the first MaxPagesNotRenderedKept of them.
    const std::vector<std::pair<UrlId, QString>>& pagesNotRendered() const { return m_notRendered; }
    static constexpr size_t MaxPagesNotRenderedKept = 1000;
    // The site's login page, for a site behind a login: a page of the crawl that redirects there
    // (whatever the query) has lost the login session, which the log and the report say.
    void setLoginPage(const QString& url);
    struct SessionEnd
    {
        UrlId firstPage = NoUrl; // the first page that redirected to the login page
        qint64 pages = 0;        // how many did
    };
    SessionEnd sessionEnd() const { return m_sessionEnd; }
    // What the crawl checks beyond the links: the site's sitemaps, forms of secure pages sent over http,
    // pages that read like their host's answer for a missing page.
    void setSiteChecks(const SiteChecks& checks) { m_siteChecks = checks; }
    const SiteCheckFacts& siteFacts() const { return m_siteFacts; }
    // Reported as the crawl goes, whenever the listener finds a report due.
    void setProgressListener(ProgressListener listener) { m_progressListener = std::move(listener); }

    // Checkpoints: every intervalMs while the crawl goes, once more when it is stopped and, after a
    // crawl long enough to have had one, when nothing is left to ask, the stores are put on the disk
    // and save gets the crawl's state (checkpointState()), for a later run to go on from with
    // resumeFrom().
    struct CheckpointListener
    {
        int intervalMs = 10'000;
        std::function<void(const QByteArray& state)> save;
    };
    void setCheckpointListener(CheckpointListener listener) { m_checkpoints = std::move(listener); }
    // Everything the crawl knows but the stores' files: the URL table, the origins with their queues
    // and politeness, the counts, the fragment checks. URLs whose request or page reading was under way
    // are in it as queued, to be asked again.
    QByteArray checkpointState() const;
    // Takes up the crawl where state left it, before run(); the stores must be those of the checkpoint,
    // cut back to its marks, and the result cache set. What makes state unusable, if anything.
    std::optional<QString> resumeFrom(const QByteArray& state);
    // Checkpoints taken, and the time they took in all. None is taken while the URL table holds a URL
    // with a password in it: the checkpoint is a plain file.
    int checkpointsTaken() const { return m_checkpointsTaken; }
    qint64 checkpointNs() const { return m_checkpointNs; }
    Progress progress() const;

    const UrlTable& urls() const { return m_urls; }
    UrlId startUrl() const { return m_start; }
    QString startFailure() const { return m_startFailure; }
    // Why the crawl could not be recorded, after WriteFailed: the log's or a store's first failed write.
    IoError writeFailure() const;
    qint64 pagesCrawled() const { return m_pagesCrawled; }
    qint64 requestsMade() const { return m_requests; }
    // Links asked once more at the end of the crawl after a failure that may pass, and how many of
    // them then answered well.
    qint64 linksRechecked() const { return qint64(m_rechecked.size()); }
    qint64 linksRecovered() const;

private:
    // A fetch of an origin's robots.txt carries this bit in its tag beside the origin's index; every
    // other fetch carries the id of its URL.
    static constexpr quint64 RobotsTag = quint64(1) << 32;
    // A sitemap's fetch carries this bit beside the sitemap file's index; a missing-page probe's, this
    // bit beside the origin's index, and ProbeSecond for the second probe of the origin.
    static constexpr quint64 SitemapTag = quint64(1) << 33;
    static constexpr quint64 ProbeTag = quint64(1) << 34;
    static constexpr quint64 ProbeSecond = quint64(1) << 35;
    using Clock = OriginQueue::Clock;

    // Takes a remembered good answer for a URL that is only checked instead of asking; false when there
    // is none, or when the URL is internal and internal links are not remembered.
    bool takeRemembered(UrlId id);
    // The request's access: the grant and the cookies for its URL, if any.
    void grantAccess(FetchRequest& request) const;
    UrlId admit(const QUrl& url, LinkKind kind, quint8 redirectDepth);
    // The same for a URL already normalised and encoded; it is parsed only when new.
    UrlId admitEncoded(const QByteArray& encoded, LinkKind kind, quint8 redirectDepth);
    // A link too long to check, by the text that stands for it (web/TooLongLink): reported, never
    // requested.
    UrlId admitTooLong(const QByteArray& text, qsizetype characters);
    void wantAsPage(UrlId id);
    void wantCopy(UrlId id);
    bool keepCopy(UrlId id, const FetchResult& result);
    bool ignored(const QByteArray& url);
    bool writeFailed() const;
    Outcome crawl();
    // Leaves the crawl on a stop signal, with what was answered flushed to the stores.
    Outcome interrupted();
    void takeCheckpoint();
    // Counts a URL with a password in it: while the crawl has one, no checkpoint is written.
    void noteNewUrl(const QByteArray& url);
    int msUntilCheckpoint() const;
    void restoreRecords(QDataStream& in, quint32 count);
    void enqueue(UrlId id);
    // The index in m_origins of the origin of id, which is added when new.
    int originIndexOf(UrlId id);
    void dispatch();
    void dispatchOrigin(int originIndex, Clock::time_point now);
    void startRobotsFetch(int originIndex);
    int pollTimeoutMs() const;
    bool handleBusy(UrlId id, const FetchResult& result, Clock::time_point now);
    void noteTransient(UrlId id);
    bool startRechecks();
    void handle(FetchResult&& result);
    void handleRobots(int originIndex, const FetchResult& result, Clock::time_point now);
    void noteTransfer(UrlId id, const FetchResult& result);
    void handleAnswer(UrlId id, FetchResult&& result, Clock::time_point now);
    void handleRedirect(UrlId id, const QByteArray& location);
    // Counts a page that redirects to the login page, and says so in the log the first time.
    void noteLoginRedirect(UrlId id, const QUrl& target);
    void handlePage(UrlId id, FetchResult&& result);
    void handleParsed(ParseResult&& parsed);
    // What a parsed page adds to the crawl: its record, words, anchors and links. With rendered, the
    // links found only in the page as rendered are added, marked so.
    void recordPage(ParseResult&& parsed, const ParseResult* rendered);
    bool wantsRendering(const ParseResult& parsed) const;
    // Admits a page's links at once, for the crawl to go on while the page is rendered.
    void admitLinks(const ParseResult& parsed);
    void handleRendered(RenderResult&& result);
    // Records the pages still waiting for the browser as they were sent, the log saying why.
    void recordAwaitingPages(const QString& why);
    // Ends the browser, once the crawl is over.
    void endRendering();
    // Whether so many pages wait for the browser that no more are fetched for now.
    bool renderingBacklogged() const;
    BrowserRequestVerdict browserRequestVerdict(const QByteArray& url, const QString& resourceType);
    // Sitemaps (CrawlerSitemaps.cpp): those robots.txt of the start URL's server names, else its
    // /sitemap.xml, once that robots.txt is read; a sitemap index's sitemaps after it, one level deep.
    void startSitemaps(int originIndex);
    // Starts the next sitemap's fetch when none is under way and its server may be asked now.
    void startSitemapFetches(Clock::time_point now);
    // Sitemaps named and not yet asked for: the crawl is not over while there are.
    bool sitemapsWaiting() const { return m_nextSitemapFile < m_sitemapFiles.size(); }
    void handleSitemap(size_t file, const FetchResult& result);
    void takeSitemapEntries(size_t file, const std::vector<QByteArray>& locations);
    // Missing-page probes (CrawlerProbes.cpp): with the first requests to a server of the site, two
    // addresses that cannot exist are asked for, as its politeness lets them go. Its pages do not wait:
    // those read before the answers are kept to be compared once they are in.
    void startProbes(int originIndex, Clock::time_point now);
    // url encoded, with the start URL's user name and password when it is on the start URL's server:
    // what a request the crawl makes of itself there (a sitemap, a probe) is asked with, as its pages are.
    QByteArray sameServerAsStart(QUrl url) const;
    void handleProbe(int originIndex, bool second, const FetchResult& result);
    // Whether the job's page is to be compared with its host's answer for a missing page.
    bool wantsShingles(UrlId id);
    // Whether the parsed page reads like its host's answer for a missing page; a page read before that
    // answer is known is kept to be compared then.
    bool looksMissing(ParseResult& parsed);
    void markMissing(UrlId id);
    void noteInsecureForms(const ParseResult& parsed);
    void finish(UrlId id, LinkCategory category, const QString& detail);
    // Puts what the crawl learnt of a URL with a verdict into the memory of results, when it keeps such URLs.
    void keepInMemory(const UrlRecord& record);
    // Gives the URL its verdict and keeps the progress counts.
    void setVerdict(UrlRecord& record, LinkCategory category);
    void reportProgress();
    void logUrl(UrlId id, const QString& note);
    void logProgress(bool force);

    const EngineConfig& m_config;
    FetchLimits m_limits;
    const SiteAccess* m_access = nullptr;
    LinkResultCache* m_resultCache = nullptr;
    bool m_rememberInternal = false;
    qint64 m_remembered = 0;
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
    std::vector<OriginQueue> m_origins;
    QHash<QByteArray, int> m_originIndex;
    std::vector<int> m_pendingOrigins;                        // those with URLs waiting, in the order they were listed
    std::vector<bool> m_originPending;                        // by origin: listed in m_pendingOrigins
    Clock::time_point m_nextReady = Clock::time_point::max(); // the earliest readyAt that a waiting URL waits for
    std::vector<UrlId> m_transient;                           // failed in a way that may pass, not yet asked again
    std::vector<UrlId> m_rechecked;                           // asked again at the end
    bool m_checkFragments = true;
    qint64 m_queued = 0;

    UrlId m_start = NoUrl;
    UrlId m_startChainEnd = NoUrl; // the last hop so far of the start URL's redirects
    QString m_startFailure;
    qint64 m_pagesCrawled = 0;
    qint64 m_requests = 0;
    qint64 m_verdicts = 0;
    qint64 m_broken = 0;
    QElapsedTimer m_sinceProgress;
    ProgressListener m_progressListener;

    CheckpointListener m_checkpoints;
    QElapsedTimer m_sinceCheckpoint;
    bool m_resumed = false; // the crawl goes on from a checkpoint: its start URL is already admitted
    int m_checkpointsTaken = 0;
    qint64 m_checkpointNs = 0;
    mutable qsizetype m_lastStateBytes = 0; // the size of the last checkpoint's state
    qint64 m_urlsWithPassword = 0;
    bool m_checkpointsHeld = false; // the log has said why no checkpoint is written

    EngineContract::RenderJavaScript m_renderMode = EngineContract::RenderJavaScript::Never;
    std::unique_ptr<Renderer> m_renderer;
    QHash<UrlId, ParseResult> m_awaitingRender; // pages parsed as sent, waiting for their rendering
    RenderCounts m_renderCounts;
    std::vector<std::pair<UrlId, QString>> m_notRendered;
    SiteChecks m_siteChecks;
    SiteCheckFacts m_siteFacts;
    int m_startOrigin = -1;
    struct SitemapFile
    {
        QByteArray url;
        bool guessed = false; // /sitemap.xml, which robots.txt did not name: its absence is no fault
        bool child = false;   // named by a sitemap index
        int origin = -1;      // the origin whose politeness its fetch keeps to, when the crawl has it
    };
    std::vector<SitemapFile> m_sitemapFiles;
    size_t m_nextSitemapFile = 0;
    int m_sitemapFetches = 0; // under way
    bool m_sitemapsStarted = false;
    qint64 m_sitemapEntriesTaken = 0;
    struct OriginProbe
    {
        int started = 0; // probes asked for, one at a time as the host's politeness allows
        int running = 0;
        QByteArray paths[2];                         // asked for: a path at the root, one a level down
        std::optional<TextShingles> answers[2];      // of the answers that were 200 and HTML
        std::shared_ptr<const TextShingles> missing; // the host's answer for a missing page, when it has one
        // Pages read while the probes were under way, to compare once they are done; at most
        // MaxPagesAwaitingProbe (further ones are not compared).
        std::vector<std::pair<UrlId, TextShingles>> pagesRead;
        bool done() const { return started == 2 && running == 0; }
    };
    static constexpr size_t MaxPagesAwaitingProbe = 512;
    QHash<int, OriginProbe> m_probes; // by origin index, once probed
    QSet<int> m_pageOrigins;          // origins with pages of the site to read
    QUrl m_loginPage;                 // without query and fragment; empty when the project names none
    SessionEnd m_sessionEnd;
};
