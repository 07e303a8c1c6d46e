// Soft 404s: a server that answers 200 for an address that does not exist sends its "not found" page
// as if it were a page. With the first requests to a server of the site, two addresses that cannot
// exist are asked for; when both answer 200 with HTML that reads alike, that text is the server's
// missing page, and every page of the server that reads like it is reported. A server that answers
// 404, or answers the two differently, is never suspected.
#include "Crawler.h"

#include "crawl/CrawlLog.h"
#include "web/HtmlCharset.h"
#include "web/HtmlPage.h"
#include "web/ShownUrl.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// A server slow to answer an address that does not exist holds a request of its window no longer than
// this.
constexpr int ProbeTimeoutSeconds = 10;

QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return raw.toHex();
}

} // namespace

void Crawler::startProbes(int index, Clock::time_point now)
{
    OriginQueue& origin = m_origins[size_t(index)];
    auto probe = m_probes.find(index);
    if (probe == m_probes.end()) {
        if (!m_siteChecks.softNotFound || !m_pageOrigins.contains(index) || origin.failure())
            return;
        probe = m_probes.insert(index, {});
        // One address at the root, one a level down, both with a page's suffix (so that a page that
        // shows its path shows more than one word of it: TextShingles::of): a server that answers both
        // alike answers every missing address so.
        probe->paths[0] = "/" + randomHex(12) + ".html";
        probe->paths[1] = "/" + randomHex(8) + "/" + randomHex(8) + ".html";
        for (const QByteArray& path : probe->paths) {
            if (!origin.robots().check(path).allowed) {
                probe->started = 2; // robots.txt keeps the crawl from asking: no probe at all
                return;
            }
        }
        ++m_siteFacts.hostsProbed;
    }
    // Ahead of the host's pages, as its window and delay let requests go.
    while (probe->started < 2 && origin.turn(now) == OriginQueue::Turn::Request) {
        const int which = probe->started++;
        FetchRequest request;
        request.tag = ProbeTag | (which == 1 ? ProbeSecond : 0) | quint64(index);
        request.url = sameServerAsStart(QUrl::fromEncoded(origin.url() + probe->paths[which]));
        request.bodyCap = m_limits.maxBodyBytes;
        request.bodyOnlyIfHtml = true;
        request.timeoutSeconds = ProbeTimeoutSeconds;
        grantAccess(request);
        m_fetcher.start(request);
        origin.requestStarted();
        ++probe->running;
        ++m_requests;
    }
}

void Crawler::handleProbe(int index, bool second, const FetchResult& result)
{
    OriginProbe& probe = m_probes[index];
    --probe.running;
    if (result.answered() && result.status == 200 && result.contentType == "text/html" && !result.truncated) {
        const HtmlPage page = readHtmlPage(htmlAsUtf8(result.body, result.charset), m_productToken, {.text = true});
        // An application's shell is the same at every address, missing or not: nothing to tell by.
        if (!page.shape.looksBuiltByScript())
            probe.answers[second ? 1 : 0] =
                TextShingles::of(page.text, QUrl::fromEncoded(probe.paths[second ? 1 : 0]).path(QUrl::FullyDecoded));
    }
    if (!probe.done())
        return;
    const OriginQueue& origin = m_origins[size_t(index)];
    if (probe.answers[0] && probe.answers[1] && looksLikeSameMissingPage(*probe.answers[0], *probe.answers[1])) {
        probe.missing = std::make_shared<const TextShingles>(*probe.answers[0]);
        ++m_siteFacts.hostsAnsweringMissing;
        m_log.line(u"Soft 404 check: "_s + QString::fromLatin1(shownUrl(origin.url())) +
                   u" answers 200 for addresses that do not exist; its pages that read like that answer are "
                   u"reported");
        for (const auto& [id, shingles] : probe.pagesRead) {
            if (looksLikeSameMissingPage(*probe.missing, shingles))
                markMissing(id);
        }
    } else if (m_config.verbose) {
        m_log.line(u"Soft 404 check: "_s + QString::fromLatin1(shownUrl(origin.url())) +
                   u" gives no one page for addresses that do not exist: none of its pages is suspected");
    }
    probe.answers[0].reset();
    probe.answers[1].reset();
    probe.pagesRead = {};
}

bool Crawler::wantsShingles(UrlId id)
{
    if (!m_siteChecks.softNotFound || m_probes.isEmpty())
        return false;
    const auto probe = m_probes.constFind(originIndexOf(id));
    return probe != m_probes.cend() &&
           (probe->missing || (!probe->done() && probe->pagesRead.size() < MaxPagesAwaitingProbe));
}

bool Crawler::looksMissing(ParseResult& parsed)
{
    if (!parsed.shingles || parsed.rendered || parsed.shape.looksBuiltByScript())
        return false;
    const auto probe = m_probes.find(originIndexOf(parsed.id));
    if (probe == m_probes.end())
        return false;
    if (!probe->done()) {
        if (probe->pagesRead.size() < MaxPagesAwaitingProbe)
            probe->pagesRead.emplace_back(parsed.id, std::move(*parsed.shingles));
        return false;
    }
    return probe->missing && looksLikeSameMissingPage(*probe->missing, *parsed.shingles);
}

void Crawler::markMissing(UrlId id)
{
    m_urls[id].looksMissing = true;
    logUrl(id, u"reads like its host's answer for a missing page"_s);
}

void Crawler::noteInsecureForms(const ParseResult& parsed)
{
    if (!m_siteChecks.mixedContent)
        return;
    for (const QByteArray& action : parsed.insecureFormActions) {
        Finding finding;
        finding.kind = SiteFinding::ActiveMixed;
        finding.url = parsed.id;
        finding.otherText = action;
        finding.detail = u"a form sends to it"_s;
        m_siteFacts.found.add(std::move(finding));
    }
}
