// The site's sitemaps: those robots.txt of the start URL's server names, else its /sitemap.xml, read
// once that robots.txt is, one at a time beside the crawl. The pages they list within the scope are
// crawled like links (for some, a sitemap is the only way in) and marked, for the report's orphan
// pages and entries to fix; entries the crawl does not take are kept to be reported.
#include "Crawler.h"

#include "crawl/CrawlLog.h"
#include "web/ShownUrl.h"
#include "web/SitemapReader.h"

using namespace Qt::StringLiterals;

namespace {

// Sitemap files read in one crawl, indexes included, and entries taken in all: bounds of the crawl's
// own beside the protocol's bounds of a file, so a site of many sitemaps cannot fill the URL table.
constexpr size_t MaxSitemapFiles = 1000;
constexpr qint64 MaxSitemapEntriesTaken = 200'000;
// Beside the larger of them, a sitemap's body may cut one more byte so that "too large" shows.
constexpr qint64 MaxSitemapBytes = SitemapLimits{}.maxBytes;

} // namespace

void Crawler::startSitemaps(int index)
{
    m_sitemapsStarted = true;
    const OriginQueue& origin = m_origins[size_t(index)];
    for (const QByteArray& url : origin.robots().sitemaps()) {
        if (m_sitemapFiles.size() < MaxSitemapFiles)
            m_sitemapFiles.push_back({url, false, false});
    }
    if (m_sitemapFiles.empty()) {
        const QByteArray guess = "/sitemap.xml";
        if (origin.robots().check(guess).allowed)
            m_sitemapFiles.push_back({origin.url() + guess, true, false});
    }
}

void Crawler::startSitemapFetches(Clock::time_point now)
{
    while (m_sitemapFetches == 0 && m_nextSitemapFile < m_sitemapFiles.size()) {
        SitemapFile& file = m_sitemapFiles[m_nextSitemapFile];
        const std::optional<QUrl> url = normaliseUrl(QUrl(QString::fromUtf8(file.url)), m_rules);
        if (!url) {
            m_log.line(u"Sitemap "_s + QString::fromUtf8(shownUrl(file.url)) +
                       u" not read: it is not an http or https address");
            ++m_siteFacts.sitemapFilesFailed;
            ++m_nextSitemapFile;
            continue;
        }
        // On a server the crawl asks already, the sitemap keeps to its politeness; on another, it is
        // the one request the crawl makes there.
        const auto known = m_originIndex.constFind(originOf(*url).toLatin1());
        file.origin = known == m_originIndex.cend() ? -1 : *known;
        if (file.origin >= 0 && m_origins[size_t(file.origin)].robotsState() != OriginQueue::RobotsState::Ready)
            file.origin = -1; // not waited for: its robots.txt may never be asked for
        if (file.origin >= 0) {
            OriginQueue& origin = m_origins[size_t(file.origin)];
            if (origin.failure() || origin.silent()) {
                m_log.line(u"Sitemap "_s + QString::fromUtf8(shownUrl(file.url)) + u" not read: its server " +
                           (origin.failure() ? origin.failureDetail() : u"stopped answering"_s));
                ++m_siteFacts.sitemapFilesFailed;
                ++m_nextSitemapFile;
                continue;
            }
            if (!origin.mayStartOther(now)) {
                if (now < origin.readyAt())
                    m_nextReady = qMin(m_nextReady, origin.readyAt());
                return; // once a request of its server ends, or its wait is over
            }
            origin.requestStarted();
        }
        FetchRequest request;
        request.tag = SitemapTag | quint64(m_nextSitemapFile);
        // A sitemap of the start URL's server is asked for with what the start URL carries (a user name).
        request.url = sameServerAsStart(*url);
        request.bodyCap = MaxSitemapBytes + 1;
        request.maxRedirects = 5;
        grantAccess(request);
        m_fetcher.start(request);
        ++m_sitemapFetches;
        ++m_requests;
        ++m_nextSitemapFile;
    }
}

void Crawler::handleSitemap(size_t index, const FetchResult& result)
{
    --m_sitemapFetches;
    const SitemapFile file = m_sitemapFiles[index];
    const QString where = u"Sitemap "_s + QString::fromUtf8(shownUrl(file.url));
    const auto failed = [&](const QString& why) {
        ++m_siteFacts.sitemapFilesFailed;
        m_log.line(where + u" not read: " + why);
    };
    if (!result.answered()) {
        failed(result.transportError);
    } else if (result.status < 200 || result.status >= 300) {
        if (file.guessed && (result.status == 404 || result.status == 410)) {
            if (m_config.verbose)
                m_log.line(where + u": none (answered " + QString::number(result.status) + u')');
        } else {
            failed(u"answered "_s + QString::number(result.status));
        }
    } else if (result.truncated) {
        failed(u"it is larger than "_s + QString::number(MaxSitemapBytes / (1024 * 1024)) + u" MB");
    } else {
        const Sitemap sitemap = readSitemap(result.body);
        if (sitemap.kind == Sitemap::Kind::NotASitemap) {
            if (file.guessed && !result.contentType.contains("xml")) {
                if (m_config.verbose) // a site that answers every address with a page
                    m_log.line(where + u": none (" + sitemap.problem + u')');
            } else {
                failed(sitemap.problem);
            }
        } else {
            ++m_siteFacts.sitemapFiles;
            if (sitemap.kind == Sitemap::Kind::UrlSet) {
                m_siteFacts.sitemapEntries += qint64(sitemap.locations.size()) + sitemap.entriesPastLimit;
                m_siteFacts.sitemapEntriesNotTaken += sitemap.entriesPastLimit;
            }
            if (!sitemap.problem.isEmpty())
                m_log.line(where + u": " + sitemap.problem);
            if (sitemap.kind == Sitemap::Kind::Index) {
                qint64 notRead = 0;
                for (const QByteArray& location : sitemap.locations) {
                    if (file.child)
                        ++notRead; // one level of indexes only
                    else if (m_sitemapFiles.size() < MaxSitemapFiles)
                        m_sitemapFiles.push_back({location, false, true});
                    else
                        ++notRead;
                }
                if (notRead > 0)
                    m_log.line(where + u": " + QString::number(notRead) + u" sitemaps it names not read (" +
                               (file.child
                                    ? u"an index within an index is not followed"_s
                                    : u"at most "_s + QString::number(MaxSitemapFiles) + u" sitemap files are read") +
                               u')');
            } else {
                takeSitemapEntries(index, sitemap.locations);
            }
            if (m_config.verbose)
                m_log.line(where + u": " + QString::number(sitemap.locations.size()) +
                           (sitemap.kind == Sitemap::Kind::Index ? u" sitemaps"_s : u" pages"_s));
        }
    }
}

void Crawler::takeSitemapEntries(size_t index, const std::vector<QByteArray>& locations)
{
    const QUrl sitemapUrl(QString::fromUtf8(m_sitemapFiles[index].url));
    qint64 pastBound = 0;
    for (const QByteArray& location : locations) {
        if (m_sitemapEntriesTaken >= MaxSitemapEntriesTaken) {
            ++pastBound;
            continue;
        }
        const auto outside = [&](const QString& why) {
            Finding finding;
            finding.kind = SiteFinding::SitemapEntry;
            finding.urlText = location;
            finding.otherText = m_sitemapFiles[index].url;
            finding.detail = why;
            m_siteFacts.found.add(std::move(finding));
        };
        const std::optional<QUrl> url = normaliseUrl(QUrl(QString::fromUtf8(location)), m_rules);
        if (!url) {
            outside(u"not an http or https address"_s);
            continue;
        }
        if (url->host() != sitemapUrl.host() || url->port() != sitemapUrl.port()) {
            outside(u"on another host than its sitemap"_s);
            continue;
        }
        if (!m_scope.contains(*url)) {
            outside(u"outside the crawl's scope"_s);
            continue;
        }
        const UrlId id = admit(*url, LinkKind::Anchor, 0);
        m_urls[id].inSitemap = true;
        ++m_sitemapEntriesTaken;
    }
    if (pastBound > 0) {
        m_siteFacts.sitemapEntriesNotTaken += pastBound;
        m_log.line(u"Sitemap "_s + QString::fromUtf8(shownUrl(m_sitemapFiles[index].url)) + u": " +
                   QString::number(pastBound) + u" entries not taken (at most " +
                   QString::number(MaxSitemapEntriesTaken) + u" are taken from all sitemaps)");
    }
}

QByteArray Crawler::sameServerAsStart(QUrl url) const
{
    if (m_start != NoUrl && url.userInfo().isEmpty()) {
        const QUrl start = QUrl::fromEncoded(m_urls[m_start].url);
        if (!start.userInfo().isEmpty() && start.scheme() == url.scheme() && start.host() == url.host() &&
            start.port() == url.port())
            url.setUserInfo(start.userInfo(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    return url.toEncoded();
}
