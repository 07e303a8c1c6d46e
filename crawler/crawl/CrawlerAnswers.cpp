// The crawler's handling of answers: robots.txt files, redirects, retries and pages.
#include "crawl/Crawler.h"

#include "crawl/CrawlLog.h"
#include "crawl/CrawlStores.h"
#include "render/Renderer.h"
#include "web/BlockedAnswer.h"
#include "web/MediaType.h"
#include "web/PageAnchors.h"
#include "web/ShownUrl.h"

#include <QDateTime>
#include <QSet>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Answers to HEAD that often mean "ask with GET" rather than "this link is broken": servers and
// firewalls that refuse or mishandle HEAD. A 404 is believed: asking again would cost a round trip
// for every broken link.
bool headRefused(long status)
{
    return status == 400 || status == 403 || status == 405 || status == 406 || status == 500 || status == 501;
}

OriginQueue::Reply replyOf(const FetchResult& result)
{
    if (result.answered())
        return result.status == 429 || result.status == 503 ? OriginQueue::Reply::BusyAnswer
                                                            : OriginQueue::Reply::Answer;
    return result.outcome == FetchOutcome::TimedOut ? OriginQueue::Reply::Timeout : OriginQueue::Reply::Failure;
}

// The wait a 429 or 503 answer asks for, in seconds; the date form is read against the clock now.
std::optional<qint64> retryAfterOf(const FetchResult& result)
{
    return retryAfterSeconds(result.retryAfter, QDateTime::currentDateTimeUtc());
}

} // namespace

void Crawler::handle(FetchResult&& result)
{
    const Clock::time_point now = Clock::now();
    const bool sitemap = result.tag & SitemapTag;
    const bool robots = result.tag & RobotsTag;
    const bool probe = result.tag & ProbeTag;
    const auto low = size_t(result.tag & 0xffffffffu);
    // The origin whose politeness the request kept to: none for a sitemap on a server the crawl did not
    // wait for.
    const int index = sitemap           ? m_sitemapFiles[low].origin
                      : robots || probe ? int(low)
                                        : originIndexOf(UrlId(result.tag));
    OriginQueue::Reply reply = replyOf(result);
    // A server may take long over an address that does not exist and answer its pages well: a probe
    // that timed out does not count towards a silent host.
    if (probe && reply == OriginQueue::Reply::Timeout)
        reply = OriginQueue::Reply::Failure;
    const qint64 firstByteMs = result.firstByteUs < 0 ? -1 : result.firstByteUs / 1000;
    if (sitemap) {
        handleSitemap(low, result);
    } else if (robots) {
        handleRobots(index, result, now);
    } else if (probe) {
        handleProbe(index, result.tag & ProbeSecond, result);
    } else {
        const auto id = UrlId(result.tag);
        if (result.saveFailure)
            m_stores.noteCopyFailure(*result.saveFailure);
        noteTransfer(id, result);
        m_urls[id].inProgress = false; // unless its page is now to be read
        handleAnswer(id, std::move(result), now);
    }
    // After the handling, which may have added origins and read a Crawl-delay to run from now.
    if (index >= 0)
        m_origins[size_t(index)].requestEnded(now, reply, firstByteMs);
}

// The facts of a URL's last request that the link reports give beside its verdict.
void Crawler::noteTransfer(UrlId id, const FetchResult& result)
{
    UrlRecord& record = m_urls[id];
    if (record.remembered) { // asked after all: linked as a page once its remembered answer was taken
        record.remembered = false;
        --m_remembered;
    }
    record.responseMs = quint32(qBound<qint64>(0, result.elapsedUs / 1000, std::numeric_limits<quint32>::max()));
    record.bodyBytes =
        result.bodyBytes < 0 ? UnknownBodySize : quint32(qMin<qint64>(result.bodyBytes, LargestBodySize));
    record.mediaType = m_urls.mediaTypeNumber(result.contentType);
}

void Crawler::handleRobots(int index, const FetchResult& result, Clock::time_point now)
{
    OriginQueue& origin = m_origins[size_t(index)];
    const QString where = QString::fromLatin1(origin.url()) + u"/robots.txt";
    QString note;
    if (!result.answered()) {
        // Redirects that cannot be followed leave no robots.txt to read: it is unavailable, as when
        // missing, and allows all.
        if (result.outcome == FetchOutcome::TooManyRedirects) {
            origin.setRobots(RobotsTxt::allowAll());
            note = u"more than 5 redirects, taken as no robots.txt"_s;
        } else if (result.outcome == FetchOutcome::RedirectNotFollowed) {
            origin.setRobots(RobotsTxt::allowAll());
            note = u"redirect to an address that is not an http or https URL, taken as no robots.txt"_s;
        } else {
            // The server cannot be reached: its URLs get the same failure without another try.
            origin.setUnreachable(categoryOfFetchFailure(result.outcome), result.transportError);
            note = u"unreachable ("_s + result.transportError + u')';
        }
    } else if (result.status >= 200 && result.status < 300) {
        RobotsTxt rules = RobotsTxt::parse(result.body, m_productToken);
        note = QString::number(rules.ruleCount()) + u" rules for this crawler";
        if (const int delay = rules.crawlDelayMs(); delay > 0) {
            note += u", Crawl-delay "_s + QString::number(delay / 1000.0) + u" s";
            if (delay > m_limits.maxCrawlDelayMs)
                note += m_limits.maxCrawlDelayMs > 0
                            ? u" (waited "_s + QString::number(m_limits.maxCrawlDelayMs / 1000.0) + u" s at most)"
                            : u" (not heeded)"_s;
        }
        origin.setRobots(std::move(rules));
    } else if ((result.status == 429 || result.status == 503) && origin.robotsBusy(now, retryAfterOf(result))) {
        // Busy, not gone: asked once more when the host is ready again, before any of its URLs.
        note = u"answered "_s + QString::number(result.status) + u", asked again when the host is ready";
    } else if ((result.status >= 500 && result.status < 600) || result.status == 429) {
        const QString reason = u"robots.txt answered "_s + QString::number(result.status) + u": all disallowed";
        origin.setRobots(RobotsTxt::disallowAll(reason));
        note = reason;
    } else {
        origin.setRobots(RobotsTxt::allowAll());
        note = u"answered "_s + QString::number(result.status) + u", taken as no robots.txt";
    }
    if (m_config.verbose)
        m_log.line(u"robots.txt  "_s + where + u"  " + note);
}

void Crawler::handleAnswer(UrlId id, FetchResult&& result, Clock::time_point now)
{
    UrlRecord& record = m_urls[id];
    if (!result.answered()) {
        finish(id, categoryOfFetchFailure(result.outcome), result.transportError);
        if (isTransientFetchFailure(result.outcome))
            noteTransient(id);
        return;
    }
    record.status = qint16(qBound(0L, result.status, 999L));
    const long status = result.status;
    if (mayBeBlocked(status)) {
        if (const std::optional<QString> mark = blockedAnswerMark(status, result.markHeaders, result.body)) {
            finish(id, LinkCategory::Blocked, u"HTTP "_s + QString::number(status) + u", " + *mark);
            return;
        }
    }
    if ((status == 429 || status == 503) && handleBusy(id, result, now))
        return;
    if (!record.usedGet && headRefused(status)) {
        record.usedGet = true; // ask again with GET
        enqueue(id);
        return;
    }
    if (status >= 300 && status < 400 && !result.location.isEmpty()) {
        handleRedirect(id, result.location);
        return;
    }
    if (status >= 400) {
        finish(id, LinkCategory::Broken, u"HTTP "_s + QString::number(status));
        if (isTransientStatus(status))
            noteTransient(id);
        return;
    }
    if (status < 200 || status >= 300) {
        finish(id, LinkCategory::Failed, u"unexpected answer HTTP "_s + QString::number(status));
        return;
    }
    if (record.wantsPage && !record.usedGet) {
        record.usedGet = true; // linked as a page after its check with HEAD: fetch it whole
        enqueue(id);
        return;
    }
    if (record.wantsPage && isHtmlMediaType(result.contentType)) {
        handlePage(id, std::move(result));
        return;
    }
    if (record.wantsCopy && !keepCopy(id, result))
        return;
    finish(id, LinkCategory::Ok, {});
}

void Crawler::setLoginPage(const QString& url)
{
    const std::optional<QUrl> page = normaliseUrl(QUrl(url), m_rules);
    m_loginPage = page ? page->adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment) : QUrl();
}

void Crawler::noteLoginRedirect(UrlId id, const QUrl& target)
{
    const UrlRecord& record = m_urls[id];
    if (m_loginPage.isEmpty() || !record.internal || !record.wantsPage ||
        target.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment) != m_loginPage)
        return;
    if (m_sessionEnd.pages++ == 0) {
        m_sessionEnd.firstPage = id;
        m_log.line(u"Warning: the login session seems to have ended: "_s + QString::fromLatin1(shownUrl(record.url)) +
                   u" sent the crawl to the login page " + QString::fromLatin1(shownUrl(m_loginPage.toEncoded())) +
                   u". Pages asked for from now on may answer as to a visitor who is not logged in.");
    }
}

// A 429 or 503 answer: the host is waited for (OriginQueue::recordBusy); its other requests wait too.
// The link is asked again after the wait once; after that, or when the server asks for more than the
// limit, it is reported. False when the answer is left to the general handling (a 503 that was waited
// for: broken, and asked again at the end).
bool Crawler::handleBusy(UrlId id, const FetchResult& result, Clock::time_point now)
{
    UrlRecord& record = m_urls[id];
    const std::optional<qint64> wait = m_origins[size_t(originIndexOf(id))].recordBusy(now, retryAfterOf(result));
    const bool tooLong = !wait;
    const qint64 waitMs = wait.value_or(0);
    const QString answer = result.status == 429 ? u"429 Too Many Requests"_s : u"HTTP 503"_s;
    const QString retryAfter = result.retryAfter.isEmpty()
                                   ? QString()
                                   : u", Retry-After: "_s + QString::fromLatin1(result.retryAfter.left(64));
    if (record.retries == 0 && !tooLong) {
        record.retries = 1;
        enqueue(id);
        if (m_config.verbose)
            m_log.line(QString::number(result.status) + u"  " + QString::fromLatin1(shownUrl(record.url)) +
                       u"  asked again in " + QString::number(waitMs / 1000.0) + u" s");
        return true;
    }
    if (!tooLong) {
        if (result.status == 503)
            return false;
        finish(id, LinkCategory::RateLimited, answer + retryAfter);
        noteTransient(id);
        return true;
    }
    // Not waited for, so not asked again at the end either.
    finish(id, result.status == 503 ? LinkCategory::Broken : LinkCategory::RateLimited,
           answer + retryAfter + u", longer than the "_s + QString::number(m_limits.maxRetryAfterSeconds) +
               u" s waited for");
    return true;
}

// Takes a staged image or style sheet as a copy when it came whole and is of a type that is copied.
// False when the answer came to a request made before the copy was wanted: it is asked for again.
bool Crawler::keepCopy(UrlId id, const FetchResult& result)
{
    UrlRecord& record = m_urls[id];
    if (result.saveTo.isEmpty()) {
        enqueue(id);
        return false;
    }
    const CopyType type = copyTypeOf(result.contentType);
    if (result.saved && !result.truncated && type != CopyType::None) {
        record.copy = type;
    } else if (m_config.verbose) {
        const QString why = result.truncated
                                ? QString(u"larger than "_s + QString::number(m_limits.maxBodyBytes / 1024) + u" KiB")
                                : QString(u"its type "_s + QString::fromLatin1(result.contentType) + u" is not copied");
        m_log.line(u"Not copied for the HTML Help report: "_s + QString::fromLatin1(shownUrl(record.url)) + u" (" +
                   why + u')');
    }
    return true;
}

void Crawler::handleRedirect(UrlId id, const QByteArray& location)
{
    UrlRecord& record = m_urls[id];
    const QUrl from = QUrl::fromEncoded(record.url);
    const QUrl written = QUrl::fromEncoded(location.trimmed());
    const std::optional<QUrl> target = normaliseUrl(from.resolved(written), m_rules);
    if (!target) {
        finish(id, LinkCategory::Failed,
               u"redirect to an address that is not http or https: "_s +
                   QString::fromLatin1(shownUrl(location.trimmed()).left(200)));
        return;
    }
    if (record.redirectDepth >= MaxRedirectHops) {
        finish(id, LinkCategory::Failed, u"more than "_s + QString::number(MaxRedirectHops) + u" redirects");
        return;
    }
    noteLoginRedirect(id, *target);
    const bool startChain = id == m_startChainEnd;
    if (startChain && m_config.project.BaseURL.isEmpty() && !m_scope.contains(*target)) {
        m_scope.addHost(*target); // the site lives where its start URL leads
        m_log.line(u"The start URL redirects to "_s + target->host() + u", which is crawled as the same site");
    }
    const quint8 depth = quint8(record.redirectDepth + 1);
    const UrlId to = admit(*target, record.wantsPage ? LinkKind::Anchor : LinkKind::Resource, depth);
    UrlRecord& redirected = m_urls[id]; // admit may have grown the table
    redirected.redirectTo = to;
    if (redirected.wantsCopy)
        wantCopy(to);
    if (startChain)
        m_startChainEnd = to;
    finish(id, LinkCategory::Redirected, u"to "_s + QString::fromLatin1(shownUrl(m_urls[to].url)));
}

void Crawler::handlePage(UrlId id, FetchResult&& result)
{
    UrlRecord& record = m_urls[id];
    record.truncated = result.truncated;
    ParseJob job;
    job.id = id;
    job.url = record.url;
    job.body = std::move(result.body);
    job.charset = result.charset;
    job.linkHeader = result.linkHeader;
    job.useRobotsMeta = m_config.project.UseRobotsMetaTag;
    if (job.useRobotsMeta)
        job.robotsHeader = result.robotsTag;
    if (m_stores.stagesCopies() && !result.truncated)
        job.saveTo = m_stores.stagedPath(id);
    job.wantWords = m_stores.words.isOpen();
    job.checkFragments = m_checkFragments;
    job.wantShingles = record.status == 200 && wantsShingles(id);
    record.inProgress = true;
    m_parser.submit(std::move(job));
}

void Crawler::handleParsed(ParseResult&& parsed)
{
    if (parsed.rendered) {
        auto waiting = m_awaitingRender.find(parsed.id);
        if (waiting == m_awaitingRender.end())
            return;
        ParseResult asSent = std::move(*waiting);
        m_awaitingRender.erase(waiting);
        recordPage(std::move(asSent), &parsed);
    } else if (wantsRendering(parsed)) {
        admitLinks(parsed);
        const UrlId id = parsed.id;
        m_awaitingRender.insert(id, std::move(parsed));
        m_renderer->render(id, m_urls[id].url);
    } else {
        recordPage(std::move(parsed), nullptr);
    }
}

void Crawler::recordPage(ParseResult&& parsed, const ParseResult* rendered)
{
    const UrlId id = parsed.id;
    {
        UrlRecord& record = m_urls[id];
        record.inProgress = false;
        record.isPage = true;
        record.detail.clear(); // a page that failed before and was asked again has answered well now
        record.title = parsed.title.isEmpty() && rendered ? rendered->title : parsed.title;
        record.noindex = parsed.robots.noindex;
        if (parsed.saved)
            record.copy = CopyType::Page;
        else if (parsed.saveFailure)
            m_stores.noteCopyFailure(*parsed.saveFailure);
    }
    if (m_stores.words.isOpen() && !parsed.robots.noindex)
        m_stores.words.add(id, parsed.words);
    noteInsecureForms(parsed);
    const bool missing = looksMissing(parsed);
    m_urls[id].looksMissing = missing;
    if (m_checkFragments) {
        using Cut = FragmentChecks::Cut;
        const Cut cut = parsed.anchorsCut ? Cut::PageAnchors : m_urls[id].truncated ? Cut::PageBody : Cut::None;
        if (rendered) // ids a script gave are there for a link's fragment too
            parsed.anchors.insert(parsed.anchors.end(), rendered->anchors.cbegin(), rendered->anchors.cend());
        m_stores.fragments.addAnchors(id, std::move(parsed.anchors), cut);
    }
    ++m_pagesCrawled;

    QString note = u"page"_s;
    if (m_urls[id].truncated)
        note += u", body cut at "_s + QString::number(m_limits.maxBodyBytes / 1024) + u" KiB";
    if (parsed.robots.noindex)
        note += u", noindex"_s;
    if (missing)
        note += u", reads like its host's answer for a missing page"_s;
    if (parsed.robots.nofollow) {
        note += u", nofollow: "_s + QString::number(parsed.linksOnPage) + u" links not followed";
    } else {
        // One occurrence per target, the first; and apart, one per target and checked fragment. The
        // links of the page as rendered follow those of the page as sent, marked, with the fragments of
        // the targets only they link to. How many targets were new.
        QSet<UrlId> seen;
        const auto recordLinks = [&](const ParseResult& page, bool afterRendering) {
            const QSet<UrlId> before = seen;
            std::vector<UrlId> targets;
            targets.reserve(page.links.size());
            qsizetype added = 0;
            for (const ParsedLink& link : page.links) {
                const UrlId to = link.tooLongCharacters > 0 ? admitTooLong(link.url, link.tooLongCharacters)
                                                            : admitEncoded(link.url, link.kind, 0);
                targets.push_back(to);
                // Whatever link to it the store keeps, a visitor can follow this one (a canonical or an
                // alternate names a page to search engines only).
                if (link.kind != LinkKind::Resource && link.element != HtmlElement::Link)
                    m_urls[to].linkedTo = true;
                if (link.embedded && m_stores.stagesCopies() && link.tooLongCharacters == 0)
                    wantCopy(to);
                if (!seen.contains(to)) {
                    seen.insert(to);
                    m_stores.links.add({id, to, link.kind, link.element, link.text.toUtf8(), {}, afterRendering});
                    ++added;
                }
            }
            for (const ParsedFragment& fragment : page.fragments) { // each once a page already
                const UrlId to = targets[fragment.link];
                if (before.contains(to))
                    continue;
                m_stores.fragments.addLink(to, fragment.hash);
                m_stores.fragmentLinks.add(id, to, page.links[fragment.link].kind, fragment.element,
                                           page.linkTextOf(fragment), page.fragmentAsWritten(fragment), afterRendering);
            }
            return added;
        };
        recordLinks(parsed, false);
        const qsizetype foundAfterRendering = rendered && !rendered->robots.nofollow ? recordLinks(*rendered, true) : 0;
        m_renderCounts.linksFound += foundAfterRendering;
        note += u", "_s + QString::number(seen.size()) + u" links";
        if (rendered)
            note += u" ("_s + QString::number(foundAfterRendering) + u" found after rendering)";
        if (parsed.fragmentsPastBound > 0) {
            m_stores.fragments.addLinksPastPageBound(parsed.fragmentsPastBound);
            note += u", "_s + QString::number(parsed.fragmentsPastBound) +
                    u" links to a #fragment not checked (past the " + QString::number(MaxPageFragmentLinks) +
                    u" checked on one page)";
        }
    }
    if (!parsed.title.isEmpty())
        note += u", \""_s + parsed.title + u'"';
    setVerdict(m_urls[id], LinkCategory::Ok);
    logUrl(id, note);
}
