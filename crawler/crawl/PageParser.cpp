#include "PageParser.h"

#include "web/HtmlCharset.h"
#include "web/PageAnchors.h"

#include "platform/WholeFile.h"

#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

ParseResult parsePage(const ParseJob& job, const UrlRules& rules, const QByteArray& productToken)
{
    const QByteArray utf8 = htmlAsUtf8(job.body, job.charset);
    const bool copied = !job.saveTo.isEmpty();
    HtmlPage page = readHtmlPage(utf8, productToken, {job.wantWords, copied, job.checkFragments});
    ParseResult result;
    result.id = job.id;
    result.title = page.title;
    if (job.wantWords)
        result.words = pageWords(page.text);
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
    if (result.robots.nofollow)
        return result;
    QSet<QByteArray> seen;
    qsizetype fragmentLinks = 0;
    for (const PageLink& link : page.links) {
        std::optional<QByteArray> target = resolveLinkEncoded(job.url, page.baseHref, page.linkHref(link), rules);
        if (!target)
            continue; // mailto:, javascript: and the like are not links to crawl
        QByteArray url = std::move(*target);
        QByteArray key = urlKey(url, rules) + char('0' + int(link.kind));
        // A fragment of a link that is followed names an anchor to look for on the page it leads to.
        QByteArrayView fragment;
        std::optional<quint32> fragmentHash;
        if (job.checkFragments && link.kind != LinkKind::Resource && fragmentLinks < MaxPageFragmentLinks) {
            fragment = fragmentOf(page.hrefBytes(link));
            fragmentHash = fragmentAnchorHash(fragment);
            if (fragmentHash)
                key += '#' + fragment.toByteArray();
        }
        if (seen.contains(key))
            continue;
        seen.insert(key);
        fragmentLinks += fragmentHash ? 1 : 0;
        result.links.push_back({std::move(url), link.kind, page.linkText(link), link.embedded,
                                fragmentHash ? fragment.toByteArray() : QByteArray(), fragmentHash.value_or(0),
                                link.element});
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
        {
            const std::lock_guard lock(m_mutex);
            m_results.push_back(std::move(result));
        }
        if (m_pipe[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_pipe[1], &byte, 1);
        }
    }
}
