#include "crawl/Crawler.h"

#include "crawl/CrawlLog.h"
#include "render/Renderer.h"
#include "web/ShownUrl.h"
#include "web/SiteAccess.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Pages waiting for the browser, at most, before no more are fetched: each holds its links meanwhile.
constexpr int MaxPagesAwaitingRender = 32;

// What only shows a page and does not build it: the browser does without, and the crawl checks such
// links itself.
bool onlyShows(const QString& resourceType)
{
    static const QStringList types{u"Image"_s,    u"Media"_s,     u"Font"_s,    u"Ping"_s, u"CSPViolationReport"_s,
                                   u"Manifest"_s, u"TextTrack"_s, u"Prefetch"_s};
    return types.contains(resourceType);
}

} // namespace

void Crawler::setRendering(EngineContract::RenderJavaScript mode, const RenderSettings& settings)
{
    m_renderMode = mode;
    m_renderer.reset();
    if (mode == EngineContract::RenderJavaScript::Never)
        return;
    RenderSettings own = settings;
    own.userAgent = m_config.userAgent().toUtf8();
    m_renderer = std::make_unique<Renderer>(
        own, [this](const QByteArray& url, const QString& type) { return browserRequestVerdict(url, type); });
}

Crawler::RenderCounts Crawler::renderCounts() const
{
    RenderCounts counts = m_renderCounts;
    if (m_renderer)
        counts.browserPeakBytes = m_renderer->peakMemoryBytes();
    return counts;
}

void Crawler::endRendering()
{
    if (!m_renderer)
        return;
    m_renderCounts.browserPeakBytes = m_renderer->peakMemoryBytes();
    m_renderer.reset();
}

void Crawler::recordAwaitingPages(const QString& why)
{
    const QList<UrlId> pages = m_awaitingRender.keys();
    for (const UrlId id : pages) {
        RenderResult result;
        result.ticket = id;
        result.failure = why;
        handleRendered(std::move(result));
    }
}

bool Crawler::wantsRendering(const ParseResult& parsed) const
{
    if (!m_renderer || parsed.robots.nofollow || m_urls[parsed.id].truncated)
        return false;
    return m_renderMode == EngineContract::RenderJavaScript::Always || parsed.shape.looksBuiltByScript();
}

bool Crawler::renderingBacklogged() const
{
    return m_awaitingRender.size() >= MaxPagesAwaitingRender;
}

void Crawler::admitLinks(const ParseResult& parsed)
{
    if (parsed.robots.nofollow)
        return;
    for (const ParsedLink& link : parsed.links) {
        if (link.tooLongCharacters == 0)
            admitEncoded(link.url, link.kind, 0);
    }
}

void Crawler::handleRendered(RenderResult&& result)
{
    const UrlId id = UrlId(result.ticket);
    auto waiting = m_awaitingRender.find(id);
    if (waiting == m_awaitingRender.end())
        return;
    if (result.rendered) {
        ++m_renderCounts.rendered;
        ParseJob job;
        job.id = id;
        job.url = m_urls[id].url;
        job.body = std::move(result.html);
        job.charset = "utf-8";
        job.useRobotsMeta = m_config.project.UseRobotsMetaTag;
        job.checkFragments = m_checkFragments;
        job.rendered = true;
        m_parser.submit(std::move(job));
        return;
    }
    ++m_renderCounts.notRendered;
    if (m_notRendered.size() < MaxPagesNotRenderedKept)
        m_notRendered.emplace_back(id, result.failure);
    m_log.line(u"Not rendered: "_s + QString::fromLatin1(shownUrl(m_urls[id].url)) + u": " + result.failure);
    ParseResult asSent = std::move(*waiting);
    m_awaitingRender.erase(waiting);
    recordPage(std::move(asSent), nullptr);
}

// The browser fetches what builds a page within the crawl's own rules: not what the project's pattern
// ignores, not what robots.txt forbids where the crawl has read it, and no page of another site (a
// frame, or the tab sent elsewhere); scripts, style sheets and data from other hosts may come. The
// access of the crawl settings goes with a request only where it is granted.
BrowserRequestVerdict Crawler::browserRequestVerdict(const QByteArray& url, const QString& resourceType)
{
    BrowserRequestVerdict verdict;
    const QUrl parsed = QUrl::fromEncoded(url);
    const QString scheme = parsed.scheme();
    if ((scheme != u"http" && scheme != u"https") || onlyShows(resourceType) || ignored(url))
        return verdict;
    if (!m_scope.contains(parsed) && resourceType == u"Document")
        return verdict;
    const auto origin = m_originIndex.constFind(originOf(parsed).toLatin1());
    if (origin != m_originIndex.cend()) {
        const OriginQueue& queue = m_origins[size_t(*origin)];
        if (queue.robotsState() == OriginQueue::RobotsState::Ready &&
            !queue.robots().check(requestPath(parsed)).allowed)
            return verdict;
    }
    verdict.allowed = true;
    if (!m_access)
        return verdict;
    if (const AccessGrant* grant = m_access->grantFor(url)) {
        for (const QByteArray& header : grant->headers) {
            const qsizetype colon = header.indexOf(':');
            if (colon > 0)
                verdict.headers.append({header.left(colon).trimmed(), header.mid(colon + 1).trimmed()});
        }
        if (!grant->user.isEmpty() && grant->auth != AccessGrant::Auth::Digest) {
            const QByteArray credentials = QByteArray(grant->user + ':' + grant->password).toBase64();
            verdict.headers.append({QByteArrayLiteral("Authorization"), QByteArray("Basic " + credentials)});
        }
    }
    if (const QByteArray cookies = m_access->cookiesFor(url); !cookies.isEmpty())
        verdict.headers.append({QByteArrayLiteral("Cookie"), cookies});
    return verdict;
}
