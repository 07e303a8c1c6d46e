#include "PageParser.h"

#include "web/HtmlCharset.h"
#include "web/LinkHeader.h"
#include "web/LinkRelations.h"
#include "web/PageAnchors.h"
#include "web/TooLongLink.h"

#include "platform/WholeFile.h"

#include <QFile>
#include <QSet>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

ParseResult parsePage(const ParseJob& job, const UrlRules& rules, const QByteArray& productToken)
{
    const QByteArray utf8 = htmlAsUtf8(job.body, job.charset);
    const bool copied = !job.saveTo.isEmpty();
    HtmlPage page = readHtmlPage(utf8, productToken,
                                 {job.wantWords || job.wantShingles, copied, job.checkFragments, !job.rendered});
    ParseResult result;
    result.id = job.id;
    result.rendered = job.rendered;
    result.shape = page.shape;
    result.title = page.title;
    if (job.wantWords)
        result.words = pageWords(page.text);
    if (job.wantShingles)
        result.shingles = TextShingles::of(page.text, QUrl::fromEncoded(job.url).path(QUrl::FullyDecoded));
    if (copied) {
        QFile copy(job.saveTo);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
            result.saveFailure = IoError{job.saveTo, copy.errorString()};
        else
            result.saveFailure = writeFully(copy, utf8, true);
        result.saved = !result.saveFailure;
        if (result.saved && utf8.size() < MaxSpannedPage) {
            // What the local copy changes, so that the report rewrites it without reading it again.
            // Without them the report reads the page again, so a spans file that cannot be written
            // whole is taken away rather than left cut.
            QFile spans(pageSpansPath(job.saveTo));
            if (!spans.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                writeFully(spans, encodePageSpans(page.copySpans, utf8.size()), true))
                spans.remove();
        }
    }
    result.linksOnPage = qsizetype(page.links.size());
    result.anchors = std::move(page.anchors);
    result.anchorsCut = page.anchorsCut;
    if (job.useRobotsMeta) {
        result.robots = page.robots;
        if (!job.robotsHeader.isEmpty())
            result.robots.merge(parseRobotsHeader(job.robotsHeader, productToken));
    }
    for (const PageLink& form : page.formActions) {
        std::optional<QByteArray> target = resolveLinkEncoded(job.url, page.baseHref, page.linkHref(form), rules);
        if (target && mixedContentOf(job.url, *target, HtmlElement::Form, {}) != MixedContent::None &&
            std::find(result.insecureFormActions.cbegin(), result.insecureFormActions.cend(), *target) ==
                result.insecureFormActions.cend())
            result.insecureFormActions.push_back(std::move(*target));
    }
    if (result.robots.nofollow)
        return result;
    // Each target once a kind, and apart from it each fragment named on it once: a page that links to
    // a thousand sections of one page holds one target. A URL is one target of the crawl whatever the
    // kind of its links, so its fragments are told apart by URL alone.
    struct Seen
    {
        quint32 first = 0; // the index in result.links of the URL's first link
        quint8 kinds = 0;  // a bit per LinkKind it was linked as
    };
    QHash<QByteArray, Seen> seen; // by urlKey
    QSet<quint64> seenFragments;  // the first index and the fragment hash
    if (job.checkFragments)
        seenFragments.reserve(qsizetype(page.links.size()));
    for (const PageLink& link : page.links) {
        QByteArray url;
        qsizetype tooLongCharacters = 0;
        if (isTooLong(link)) {
            std::optional<TooLongLink> kept = tooLongLink(job.url, page.baseHref, page.hrefBytes(link), rules);
            if (!kept)
                continue;
            url = std::move(kept->text);
            tooLongCharacters = kept->characters;
        } else if (std::optional<QByteArray> target =
                       resolveLinkEncoded(job.url, page.baseHref, page.linkHref(link), rules)) {
            url = std::move(*target);
        } else {
            continue; // mailto:, javascript: and the like are not links to crawl
        }
        const quint8 kindBit = quint8(1u << int(link.kind));
        QByteArray key = urlKey(url, rules); // the URL table's own key: one URL, one target
        auto found = seen.find(key);
        if (found == seen.end())
            found = seen.insert(std::move(key), {quint32(result.links.size()), 0});
        if (!(found->kinds & kindBit)) {
            found->kinds |= kindBit;
            result.links.push_back(
                {std::move(url), link.kind, page.linkText(link), link.embedded, link.element, tooLongCharacters});
        }
        // A fragment of a link that is followed names an anchor to look for on the page it leads to.
        if (!job.checkFragments || link.kind == LinkKind::Resource || tooLongCharacters > 0)
            continue;
        const QByteArrayView fragment = fragmentOf(page.hrefBytes(link));
        const std::optional<quint32> hash = fragmentAnchorHash(fragment);
        if (!hash)
            continue;
        const quint64 fragmentKey = (quint64(found->first) << 32) | *hash;
        if (seenFragments.contains(fragmentKey))
            continue;
        if (qsizetype(result.fragments.size()) >= MaxPageFragmentLinks) {
            ++result.fragmentsPastBound; // counted, not kept: a link of its own each
            continue;
        }
        seenFragments.insert(fragmentKey);
        const QByteArrayView text = page.linkTextBytes(link);
        ParsedFragment& kept = result.fragments.emplace_back();
        kept.link = found->first;
        kept.hash = *hash;
        kept.at = quint32(result.fragmentBytes.size());
        kept.fragmentSize = quint16(qMin<qsizetype>(fragment.size(), 0xffff)); // as the link store keeps them
        kept.textSize = quint16(qMin<qsizetype>(text.size(), 0xffff));
        kept.element = link.element;
        result.fragmentBytes.append(fragment.first(kept.fragmentSize)).append(text.first(kept.textSize));
    }
    // The page's canonical and language alternates named by its Link header, as if by <link> elements.
    for (const HeaderLink& link : parseLinkHeader(job.linkHeader)) {
        if (!linkRelation(link.rel, link.hreflang).namesPage())
            continue;
        const QString text = linkElementText(QString::fromUtf8(link.rel), QString::fromUtf8(link.hreflang));
        std::optional<QByteArray> url = resolveLinkEncoded(job.url, {}, QString::fromUtf8(link.target), rules);
        if (!url)
            continue;
        const quint8 kindBit = quint8(1u << int(LinkKind::Anchor));
        Seen& found = seen[urlKey(*url, rules)];
        if (found.kinds & kindBit)
            continue;
        found.kinds |= kindBit;
        result.links.push_back({std::move(*url), LinkKind::Anchor, text, false, HtmlElement::Link, 0});
    }
    return result;
}

PageParser::PageParser(const UrlRules& rules, const QByteArray& productToken, int threads)
    : m_rules(rules), m_productToken(productToken)
{
    if (::pipe(m_pipe) == 0) {
        for (const int fd : m_pipe) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    for (int i = 0; i < qMax(1, threads); ++i)
        m_threads.emplace_back([this] { work(); });
}

PageParser::~PageParser()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wanted.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    for (const int fd : m_pipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

void PageParser::submit(ParseJob&& job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    ++m_pending;
    m_wanted.notify_one();
}

std::vector<ParseResult> PageParser::takeResults()
{
    char drain[64];
    while (m_pipe[0] >= 0 && ::read(m_pipe[0], drain, sizeof drain) > 0) {
    }
    std::vector<ParseResult> results;
    {
        const std::lock_guard lock(m_mutex);
        results.swap(m_results);
    }
    m_pending -= int(results.size());
    return results;
}

void PageParser::work()
{
    while (true) {
        ParseJob job;
        {
            std::unique_lock lock(m_mutex);
            m_wanted.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        ParseResult result = parsePage(job, m_rules, m_productToken);
        bool first = false; // the crawl has not yet been woken for what waits
        {
            const std::lock_guard lock(m_mutex);
            first = m_results.empty();
            m_results.push_back(std::move(result));
        }
        // One byte wakes the crawl for all the results that join it before it looks: takeResults()
        // empties the pipe before it takes them, so none waits without a byte to say so.
        if (first && m_pipe[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_pipe[1], &byte, 1);
        }
    }
}
