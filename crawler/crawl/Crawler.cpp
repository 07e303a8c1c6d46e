/*
 * Drives the crawl from one thread: a loop hands queued URLs to the fetcher, waits in its poll,
 * and takes in what the fetcher, the parser threads and the browser give back, until nothing is
 * queued or under way. A URL enters through admit() or admitEncoded(), which make its record in
 * m_urls and, when it has to be asked for, pass it to enqueue(). dispatchOrigin() takes it out
 * again as its origin's politeness allows, and finish() or setVerdict() records the answer.
 * m_queued, m_pendingOrigins and m_originPending describe the same queues from three sides and
 * have to change together.
 */
#include "Crawler.h"

#include "crawl/CrawlLog.h"
#include "crawl/CrawlStores.h"
#include "crawl/StopSignals.h"
#include "render/Renderer.h"
#include "web/ShownUrl.h"

#include <QDateTime>
#include <QThread>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Paces the log's progress lines alone; the progress listener decides for itself when a report is
// due.
constexpr int ProgressIntervalMs = 10'000;
// Pages are parsed beside the crawl's own thread, which mostly waits on the network: one parser a core.
const int ParserThreads = qBound(1, QThread::idealThreadCount(), 4);
// Pages fetched but not yet parsed, at most: each holds its body.
constexpr int MaxPagesAwaitingParse = 16;

} // namespace

// Members are initialised in the order the class declares them, not the order written here.
// m_scope, m_parser and m_urls take m_rules, and m_parser takes m_productToken, so those two must
// stay declared ahead of their users. config, log and stores are held by reference and have to
// outlive the crawler.
Crawler::Crawler(const EngineConfig& config, const FetchLimits& limits, CrawlLog& log, CrawlStores& stores,
                 bool checkFragments)
    : m_config(config), m_limits(limits), m_log(log), m_stores(stores), m_rules(config.urlRules()),
      m_scope(QUrl(config.project.StartURL), QUrl(config.project.BaseURL), m_rules),
      m_productToken(robotsProductToken(config.userAgent())), m_fetcher(limits, config.userAgent().toUtf8()),
      m_parser(m_rules, m_productToken, ParserThreads), m_urls(m_rules), m_checkFragments(checkFragments)
{
    // An empty expression would match every URL, so m_ignore then stays unset and ignored()
    // answers false at once.
    if (!config.project.IgnoreURLsString.isEmpty())
        m_ignore.emplace(config.project.IgnoreURLsString, !config.project.CaseSensitiveServer);
}

// Defaulted here and not in the header, because the unique_ptr to Renderer needs the complete type
// to delete it, and the header only forward-declares it.
Crawler::~Crawler() = default;

// crawl() has many return points; wrapping it here ends the browser on each of them.
Crawler::Outcome Crawler::run()
{
    const Outcome outcome = crawl();
    endRendering();
    return outcome;
}

Crawler::Outcome Crawler::crawl()
{
    const auto start = normaliseUrl(QUrl(m_config.project.StartURL), m_rules);
    if (!start) {
        m_startFailure = u"the start URL is not an http or https address"_s;
        return Outcome::StartFailed;
    }
    if (!m_resumed) {
        m_start = admit(*start, LinkKind::Anchor, 0);
        m_startChainEnd = m_start;
    }
    // A resumed crawl has read the sitemaps already: their entries are in its URL table.
    m_sitemapsStarted = m_resumed || !m_siteChecks.sitemaps;
    // Also adds the origin when admit() did not, as for a start URL that matches the ignore
    // pattern and so was never queued. dispatchOrigin() compares against this index to know when
    // to begin the sitemaps.
    m_startOrigin = originIndexOf(m_start);
    m_sinceProgress.start();
    m_sinceCheckpoint.start();

    reportProgress();
    while (true) {
        // Tested before dispatch(), so that no new request goes out once a stop was asked for.
        if (StopSignals::requested())
            return interrupted();
        dispatch();
        // Work can sit in any of these places and each can feed the others: a parsed page queues
        // links, and a rendered one may add more. The crawl is over only when all are empty in the
        // same pass.
        if (m_fetcher.activeCount() == 0 && m_queued == 0 && m_parser.pending() == 0 && m_awaitingRender.isEmpty() &&
            !sitemapsWaiting()) {
            if (!startRechecks())
                break;
            continue; // dispatch them at once
        }
        if (m_checkpoints.save && msUntilCheckpoint() == 0)
            takeCheckpoint();
        // The wait has to end early for a stop signal, a parsed page or news from the browser,
        // none of which the fetcher's own connections would show. The renderer is left out while
        // it has no descriptor to wait on.
        std::vector<int> wakeFds{StopSignals::wakeDescriptor(), m_parser.wakeDescriptor()};
        if (m_renderer && m_renderer->wakeDescriptor() >= 0)
            wakeFds.push_back(m_renderer->wakeDescriptor());
        m_fetcher.poll(pollTimeoutMs(), wakeFds, [this](FetchResult&& result) { handle(std::move(result)); });
        for (ParseResult& parsed : m_parser.takeResults())
            handleParsed(std::move(parsed));
        if (m_renderer) {
            for (RenderResult& rendered : m_renderer->service())
                handleRendered(std::move(rendered));
        }
        logProgress(false);
        if (m_progressListener.isDue && m_progressListener.isDue())
            reportProgress();
        if (writeFailed()) {
            m_stores.flush();
            return Outcome::WriteFailed;
        }
    }
    // A signal can arrive after the test at the top of the last pass; the crawl then still counts
    // as interrupted.
    if (StopSignals::requested())
        return interrupted();
    logProgress(true);
    // A run killed while it writes the reports goes on from here. A crawl that had no checkpoint yet was
    // shorter than one interval, and is soon done again.
    if (m_checkpointsTaken > 0)
        takeCheckpoint();
    // Flushed before the test, since a buffered write can fail only when it is really made.
    m_stores.flush();
    if (writeFailed())
        return Outcome::WriteFailed;

    // Judged only now, when the rechecks are done, so a start URL that failed at first and
    // answered on its second try still counts as good.
    const LinkOutcome outcome = resolveOutcome(m_urls, m_start);
    if (outcome.category != LinkCategory::Ok && outcome.category != LinkCategory::Redirected) {
        m_startFailure = u"the start URL "_s + QString::fromLatin1(shownUrl(m_urls[m_start].url)) + u" gave no page: " +
                         categoryName(outcome.category) +
                         (outcome.detail.isEmpty() ? QString() : u" (" + outcome.detail + u')');
        return Outcome::StartFailed;
    }
    if (!m_urls[outcome.finalUrl].internal) {
        m_startFailure = u"the start URL redirects to "_s +
                         QString::fromLatin1(shownUrl(m_urls[outcome.finalUrl].url)) + u", outside the Base URL " +
                         shownUrl(m_config.project.BaseURL) + u", so no page was crawled";
        return Outcome::StartFailed;
    }
    return Outcome::Completed;
}

// The last progress line is forced out whatever the interval. A failed write outranks the
// interruption in the outcome, since what was answered could then not be recorded in full.
Crawler::Outcome Crawler::interrupted()
{
    logProgress(true);
    takeCheckpoint();
    recordAwaitingPages(u"the crawl was stopped first"_s); // after the checkpoint, which asks for them again
    m_stores.flush();
    return writeFailed() ? Outcome::WriteFailed : Outcome::Interrupted;
}

bool Crawler::writeFailed() const
{
    return m_log.failure() || m_stores.failure();
}

// The log's failure is named ahead of a store's when both failed. With no failure at all the
// result is an empty IoError, so this is meant for use after WriteFailed.
IoError Crawler::writeFailure() const
{
    if (m_log.failure())
        return *m_log.failure();
    const IoStatus store = m_stores.failure();
    return store ? *store : IoError{};
}

bool Crawler::ignored(const QByteArray& url)
{
    if (!m_ignore)
        return false;
    const RegexSearch search = m_ignore->search(QString::fromLatin1(url), 0);
    // The first error is logged and later ones are silent, as one bad expression could otherwise
    // add a line for each URL tested.
    if (!search.error.isEmpty() && !m_ignoreErrorLogged) {
        m_ignoreErrorLogged = true;
        m_log.line(u"Warning: IgnoreURLsString could not be tested on "_s + QString::fromLatin1(shownUrl(url)) + u": " +
                   search.error + u"; such URLs are crawled");
    }
    return search.found;
}

UrlId Crawler::admit(const QUrl& url, LinkKind kind, quint8 redirectDepth)
{
    return admitEncoded(url.toEncoded(QUrl::FullyEncoded), kind, redirectDepth);
}

void Crawler::noteNewUrl(const QByteArray& url)
{
    // The search for "@" is a cheap first test that spares most URLs the call to shownUrl(). It
    // does not decide alone, because an "@" may also stand in a path.
    if (url.contains('@') && shownUrl(url) != url)
        ++m_urlsWithPassword;
}

// A new URL is classified and perhaps queued; a known one keeps its record, its first redirect
// depth included, and can only be raised to a page by wantAsPage(). A frame counts as followed
// only when frame sets are saved.
UrlId Crawler::admitEncoded(const QByteArray& encoded, LinkKind kind, quint8 redirectDepth)
{
    bool isNew = false;
    const UrlId id = m_urls.intern(encoded, &isNew);
    if (isNew)
        noteNewUrl(encoded);
    const bool followed = kind == LinkKind::Anchor || (kind == LinkKind::Frame && m_config.saveFrameSets);
    if (!isNew) {
        if (followed)
            wantAsPage(id);
        return id;
    }
    const QUrl url = QUrl::fromEncoded(encoded);
    UrlRecord& record = m_urls[id];
    record.redirectDepth = redirectDepth;
    // Set before the ignore test, because finish() leads to keepInMemory(), which reads it to
    // decide whether the cache is touched.
    record.internal = m_scope.contains(url);
    if (ignored(encoded)) {
        finish(id, LinkCategory::Ignored, u"matches IgnoreURLsString"_s);
        return id;
    }
    // A page to be read goes straight to the queue, as a remembered status has no body to parse.
    // Other URLs try the cache first, and only if their kind is checked at all; otherwise the
    // record stays in the table without a verdict.
    if (record.internal && followed) {
        record.wantsPage = true;
        enqueue(id);
    } else if (m_config.checksLinksTo(record.internal) && !takeRemembered(id)) {
        enqueue(id);
    }
    return id;
}

bool Crawler::takeRemembered(UrlId id)
{
    UrlRecord& record = m_urls[id];
    if (!m_resultCache || (record.internal && !m_rememberInternal))
        return false;
    const std::optional<LinkResultCache::Answer> answer = m_resultCache->fresh(record.url);
    if (!answer)
        return false;
    record.status = qint16(answer->status);
    record.remembered = true;
    // Not done through finish(), which would hand the same answer back to the cache as if this run
    // had received it.
    setVerdict(record, LinkCategory::Ok);
    ++m_remembered;
    logUrl(id, u"remembered from "_s + QDateTime::fromSecsSinceEpoch(answer->checkedAt).toString(Qt::ISODate));
    return true;
}

UrlId Crawler::admitTooLong(const QByteArray& text, qsizetype characters)
{
    bool isNew = false;
    const UrlId id = m_urls.intern(text, &isNew);
    if (isNew) {
        noteNewUrl(text);
        m_urls[id].internal = m_scope.contains(QUrl::fromEncoded(text)); // its start names the host
        finish(id, LinkCategory::TooLong,
               u"the link has "_s + QString::number(characters) + u" characters; links of more than " +
                   QString::number(MaxLinkLength) + u" are not checked");
    }
    return id;
}

// A URL first met as an image or script, or through a redirect of one, is now linked as a page.
void Crawler::wantAsPage(UrlId id)
{
    walkRedirectChain(m_urls, id, [this](UrlId at, UrlRecord& record) {
        if (!record.internal || record.wantsPage || record.category == LinkCategory::Ignored)
            return false;
        record.wantsPage = true;
        // This also catches an answer taken from the cache: setVerdict() marked it fetched
        // although no GET was made, so it too is now asked for in full.
        if (record.fetched && record.category == LinkCategory::Ok && !record.usedGet)
            enqueue(at); // checked with HEAD only: fetch it again as a page
        else if (!record.dispatched && !record.queued)
            enqueue(at); // internal checking is off, so it was never queued
        return true;
    });
}

// An image or style sheet of a crawled page is wanted as a copy for the HTML Help report.
void Crawler::wantCopy(UrlId id)
{
    walkRedirectChain(m_urls, id, [this](UrlId at, UrlRecord& record) {
        if (!record.internal || record.wantsCopy || record.category == LinkCategory::Ignored)
            return false;
        record.wantsCopy = true;
        if (record.fetched && record.category == LinkCategory::Ok && record.copy == CopyType::None && !record.isPage)
            enqueue(at); // answered before a copy was wanted: fetch it again into the staging folder
        else if (!record.fetched && !record.dispatched && !record.queued)
            enqueue(at); // internal checking is off, so it was never queued
        return true;
    });
}

// Whoever takes the URL out must undo both marks, queued and m_queued, as dispatchOrigin() does.
// m_originPending keeps an origin from being listed twice: ten links to one server give one entry
// in m_pendingOrigins.
void Crawler::enqueue(UrlId id)
{
    const int index = originIndexOf(id);
    m_origins[size_t(index)].add(id);
    if (m_urls[id].wantsPage)
        m_pageOrigins.insert(index);
    m_urls[id].queued = true;
    ++m_queued;
    if (!m_originPending[size_t(index)]) {
        m_originPending[size_t(index)] = true;
        m_pendingOrigins.push_back(index);
    }
}

// The index is a place in m_origins and is also carried in fetch tags, so origins are appended and
// not reordered, with m_originPending growing in step. Appending can move the elements, so a
// reference taken before this call is not to be used after it.
int Crawler::originIndexOf(UrlId id)
{
    const QByteArray origin = originOf(QUrl::fromEncoded(m_urls[id].url)).toLatin1();
    const auto found = m_originIndex.constFind(origin);
    if (found != m_originIndex.cend())
        return *found;
    const int index = int(m_origins.size());
    m_origins.emplace_back(origin, m_limits, m_config.project.UseRobotsTextFile);
    m_originPending.push_back(false);
    m_originIndex.insert(origin, index);
    return index;
}

void Crawler::dispatch()
{
    // Collected afresh in each pass from the origins that have to wait. If it stays at max,
    // pollTimeoutMs() goes by its other limits alone.
    m_nextReady = Clock::time_point::max();
    if (m_parser.pending() >= MaxPagesAwaitingParse || renderingBacklogged())
        return; // let the parsers or the browser catch up before more bodies arrive
    const Clock::time_point now = Clock::now();
    startSitemapFetches(now);
    for (size_t i = 0; i < m_pendingOrigins.size();) {
        const int index = m_pendingOrigins[i];
        dispatchOrigin(index, now);
        // The last entry fills the gap, and i stays put so that it gets its turn too: with 3, 7, 9
        // and i at 0, a drained 3 leaves 9, 7 and the next turn is 9's. The order of the list is
        // therefore not kept.
        if (!m_origins[size_t(index)].hasWaiting()) {
            m_originPending[size_t(index)] = false;
            m_pendingOrigins[i] = m_pendingOrigins.back();
            m_pendingOrigins.pop_back();
        } else {
            ++i;
        }
        // Tested after the list is tidied, so that leaving early does not keep a drained origin in
        // it.
        if (m_fetcher.activeCount() >= m_limits.totalConnections)
            return;
    }
}

void Crawler::dispatchOrigin(int index, Clock::time_point now)
{
    OriginQueue& origin = m_origins[size_t(index)];
    switch (origin.turn(now)) {
    case OriginQueue::Turn::Idle:
        return;
    case OriginQueue::Turn::Waiting:
        m_nextReady = qMin(m_nextReady, origin.readyAt());
        return;
    case OriginQueue::Turn::FetchRobots:
        startRobotsFetch(index);
        return;
    case OriginQueue::Turn::Request:
        if (index == m_startOrigin && !m_sitemapsStarted)
            startSitemaps(index);
        // Ahead of the queued URLs, so the probes get a connection first; the loop below tests the
        // count again because they may have used some.
        startProbes(index, now);
        break;
    }
    while (m_fetcher.activeCount() < m_limits.totalConnections) {
        const std::optional<UrlId> next = origin.takeNext(now);
        if (!next)
            return;
        const UrlId id = *next;
        // Counted down before the tests below, since the URL has left the queue even when it ends
        // with a verdict and no request. An origin that failed or fell silent is emptied this way,
        // each of its URLs getting a verdict.
        --m_queued;
        UrlRecord& record = m_urls[id];
        record.queued = false;
        if (origin.failure()) {
            finish(id, *origin.failure(), origin.failureDetail());
            continue;
        }
        if (origin.silent()) {
            finish(id, LinkCategory::TimedOut, u"the host stopped answering"_s);
            continue;
        }
        const QUrl url = QUrl::fromEncoded(record.url);
        if (const RobotsTxt::Verdict verdict = origin.robots().check(requestPath(url)); !verdict.allowed) {
            finish(id, LinkCategory::RobotsExcluded, verdict.rule);
            continue;
        }
        FetchRequest request;
        request.tag = id;
        request.url = record.url;
        // HEAD is enough when only the status matters. A link that is merely checked goes out as
        // HEAD with a body cap of 0, a wanted page as GET with the full cap; a URL already marked
        // as asked with GET keeps to GET, with cap 0 if no body is wanted.
        request.head = !record.wantsPage && !record.wantsCopy && !record.usedGet;
        record.dispatched = true;
        record.usedGet = !request.head;
        request.bodyCap = record.wantsPage || record.wantsCopy ? m_limits.maxBodyBytes : 0;
        request.bodyOnlyIfHtml = true;
        if (record.wantsCopy)
            request.saveTo = m_stores.stagedPath(id);
        grantAccess(request);
        m_fetcher.start(request);
        record.inProgress = true;
        origin.requestStarted();
        ++m_requests;
    }
}

// Works from request.url, which has to be set before the call.
void Crawler::grantAccess(FetchRequest& request) const
{
    if (!m_access)
        return;
    request.access = m_access->grantFor(request.url);
    request.cookies = m_access->cookiesFor(request.url);
}

void Crawler::startRobotsFetch(int index)
{
    OriginQueue& origin = m_origins[size_t(index)];
    FetchRequest request;
    // Bit 32 tells this fetch from one for a URL: origin 3 gives the tag 4294967299.
    request.tag = RobotsTag | quint64(index);
    request.url = origin.url() + "/robots.txt";
    request.bodyCap = RobotsTxt::MaxParsedBytes;
    // The fetcher follows these hops itself, as robots.txt has no record in m_urls for a redirect
    // to be noted in.
    request.maxRedirects = 5;
    grantAccess(request);
    m_fetcher.start(request);
    origin.robotsFetchStarted();
    ++m_requests;
}

int Crawler::pollTimeoutMs() const
{
    // At most a second, and no later than the next progress report or checkpoint is due.
    int longest = m_progressListener.msUntilDue ? qBound(0, m_progressListener.msUntilDue(), 1000) : 1000;
    longest = qMin(longest, msUntilCheckpoint());
    if (m_renderer)
        longest = qMin(longest, m_renderer->msUntilDue());
    if (m_nextReady == Clock::time_point::max())
        return longest;
    // Rounded up, so that the wait does not end just before the host is ready.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_nextReady - Clock::now()).count();
    // A host that is ready in 250.2 ms gives 251, one ready in 5 s gives the longest wait allowed,
    // and one whose time has passed gives 0.
    return int(qBound<qint64>(0, qint64(wait), qint64(longest)));
}

// A failure that may pass is asked once more when everything else is done.
void Crawler::noteTransient(UrlId id)
{
    // A second failure is final, which is what lets the crawl come to an end.
    if (!m_urls[id].rechecked)
        m_transient.push_back(id);
}

// Queues the links that failed in a way that may pass, each for its one more try; false when none waits.
bool Crawler::startRechecks()
{
    if (m_transient.empty())
        return false;
    // The list is emptied before the loop. A URL noted twice is queued once, because the first
    // round sets rechecked and the second skips it.
    for (const UrlId id : std::exchange(m_transient, {})) {
        UrlRecord& record = m_urls[id];
        if (record.rechecked || record.queued)
            continue;
        record.rechecked = true;
        m_rechecked.push_back(id);
        enqueue(id);
    }
    if (m_config.verbose)
        m_log.line(u"Asking again "_s + QString::number(m_queued) + u" links that failed in a way that may pass");
    // True even if each entry was skipped; the next pass then finds the list empty and ends the
    // crawl.
    return true;
}

// Counts by the verdicts as they stand, so the figure is settled only once the crawl is over.
qint64 Crawler::linksRecovered() const
{
    return std::count_if(m_rechecked.cbegin(), m_rechecked.cend(),
                         [this](UrlId id) { return verdictOf(m_urls[id].category) == LinkVerdict::Verified; });
}

// The log line comes last because logUrl() reads the category and the detail from the record.
void Crawler::finish(UrlId id, LinkCategory category, const QString& detail)
{
    UrlRecord& record = m_urls[id];
    setVerdict(record, category);
    record.detail = detail;
    keepInMemory(record);
    logUrl(id, {});
}

void Crawler::keepInMemory(const UrlRecord& record)
{
    // Only a direct good answer is remembered for later runs; anything else is asked again then.
    if (!m_resultCache || (record.internal && !m_rememberInternal))
        return;
    // A failure or a redirect also drops what an earlier run remembered, so a stale good answer
    // cannot hide it in the next run.
    if (record.category == LinkCategory::Ok && record.redirectTo == NoUrl)
        m_resultCache->remember(record.url, record.status);
    else
        m_resultCache->forget(record.url);
}

void Crawler::setVerdict(UrlRecord& record, LinkCategory category)
{
    // A URL may be answered again (checked with HEAD, then fetched as a page): counted once.
    if (!record.fetched)
        ++m_verdicts;
    const auto broken = [](LinkCategory c) { return verdictOf(c) == LinkVerdict::Broken; };
    // Needs the old category and fetched flag, so both are overwritten only afterwards. A URL good
    // by HEAD and broken by GET adds 1 - 0; one broken at first and good on the recheck adds 0 -
    // 1.
    m_broken += int(broken(category)) - int(record.fetched && broken(record.category));
    record.category = category;
    record.fetched = true;
}

// Pages waiting for a parser count as waiting here, while the log's progress line leaves them out.
Crawler::Progress Crawler::progress() const
{
    return {m_pagesCrawled, m_verdicts, m_broken,
            m_queued + qint64(m_fetcher.activeCount()) + qint64(m_parser.pending())};
}

void Crawler::reportProgress()
{
    if (m_progressListener.report)
        m_progressListener.report(progress());
}

void Crawler::logUrl(UrlId id, const QString& note)
{
    if (!m_config.verbose)
        return;
    const UrlRecord& record = m_urls[id];
    // A URL without an HTTP status, such as an ignored one, shows dashes in its place.
    QString line = (record.status > 0 ? QString::number(record.status) : u"---"_s) + u"  " +
                   QString::fromLatin1(shownUrl(record.url)) + u"  " + categoryName(record.category);
    if (!record.detail.isEmpty())
        line += u" (" + record.detail + u')';
    if (!note.isEmpty())
        line += u"  " + note;
    m_log.line(line);
}

void Crawler::logProgress(bool force)
{
    if (!force && m_sinceProgress.elapsed() < ProgressIntervalMs)
        return;
    // A forced line restarts the interval too, so a regular one does not follow right behind it.
    m_sinceProgress.restart();
    m_log.line(u"Progress: "_s + QString::number(m_pagesCrawled) + u" pages crawled, " + QString::number(m_requests) +
               u" requests made, " + QString::number(m_urls.size()) + u" distinct URLs found, " +
               QString::number(m_queued + m_fetcher.activeCount()) + u" waiting");
}
