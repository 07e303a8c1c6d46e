#pragma once

#include "crawl/UrlTable.h"
#include "web/CrawlUrl.h"
#include "web/HtmlPage.h"
#include "web/RobotsDirectives.h"
#include "web/SearchWords.h"
#include "web/TextSimilarity.h"

#include "platform/IoError.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Pages are parsed, and their links resolved and normalised, on worker threads, so that the crawl's
// thread keeps the network busy meanwhile. Results come back in the order they are done; a pipe
// becomes readable whenever one is ready, for the crawl loop's wait.
struct ParseJob
{
    UrlId id = NoUrl;
    QByteArray url; // the page's normalised URL, encoded
    QByteArray body;
    QByteArray charset;
    QByteArray robotsHeader; // X-Robots-Tag values; empty when robots tags are not honoured
    QByteArray linkHeader;   // Link header values: a canonical or alternates named there are links too
    bool useRobotsMeta = true;
    QString saveTo;              // when set, the page is written there as UTF-8 for the HTML Help report
    bool wantWords = false;      // gather the page's words for the site-search index
    bool checkFragments = false; // gather the page's anchors and its links' fragments
    bool rendered = false;       // body is the document a browser made of the page once its scripts ran
    bool wantShingles = false;   // gather the shingles of the page's visible text (TextShingles)
};

// A link target of the page, its first link of a kind there.
struct ParsedLink
{
    QByteArray url; // normalised, encoded
    LinkKind kind = LinkKind::Anchor;
    QString text;          // as PageLink's: an anchor's text, an image's alt, a <link>'s rel
    bool embedded = false; // an image or style sheet the page shows
    HtmlElement element = HtmlElement::Other;
    // A link too long to check (web/TooLongLink): its length as written, and url the text that stands
    // for it; 0 for every other link.
    qsizetype tooLongCharacters = 0;
};

// A fragment that the page's links name on one of its targets, when the job checks fragments: the
// first link to name it. Its bytes lie in ParseResult::fragmentBytes, so that a page of thousands
// costs no allocation each.
struct ParsedFragment
{
    quint32 link = 0; // the target, by the index in ParseResult::links of its first link
    quint32 hash = 0; // fragmentAnchorHash of the fragment
    quint32 at = 0;   // where the fragment (as written after "#") starts, then the link's text (UTF-8)
    quint16 fragmentSize = 0;
    quint16 textSize = 0;
    HtmlElement element = HtmlElement::Other;
};

struct ParseResult
{
    UrlId id = NoUrl;
    bool rendered = false; // as the job
    PageShape shape;
    QString title;
    RobotsDirectives robots;
    qsizetype linksOnPage = 0;     // as written, before resolving
    std::vector<ParsedLink> links; // resolvable http(s) links; none when the page says nofollow
    // The http addresses that forms of an https page send to (mixed content), each once.
    std::vector<QByteArray> insecureFormActions;
    std::vector<ParsedFragment> fragments; // at most MaxPageFragmentLinks
    qsizetype fragmentsPastBound = 0;      // further links to a fragment, not kept: not checked
    QByteArray fragmentBytes;

    QByteArrayView fragmentAsWritten(const ParsedFragment& fragment) const
    {
        return QByteArrayView(fragmentBytes).sliced(fragment.at, fragment.fragmentSize);
    }
    QByteArrayView linkTextOf(const ParsedFragment& fragment) const
    {
        return QByteArrayView(fragmentBytes).sliced(fragment.at + fragment.fragmentSize, fragment.textSize);
    }
    bool saved = false;                   // written to the job's saveTo
    IoStatus saveFailure;                 // why writing to saveTo failed
    PageWords words;                      // when the job wanted them
    std::optional<TextShingles> shingles; // when the job wanted them
    std::vector<quint32> anchors; // anchorHash of the page's ids and anchor names, when the job checks fragments
    bool anchorsCut = false;      // the page has more than were kept
};

// Parses one page: HTML, robots directives from its meta tags and header, and its links resolved
// against the page (or its <base href>) under the project's rules.
ParseResult parsePage(const ParseJob& job, const UrlRules& rules, const QByteArray& productToken);

class PageParser
{
public:
    PageParser(const UrlRules& rules, const QByteArray& productToken, int threads);
    ~PageParser();
    PageParser(const PageParser&) = delete;
    PageParser& operator=(const PageParser&) = delete;

    void submit(ParseJob&& job);
    // Jobs submitted whose results have not been taken yet.
    int pending() const { return m_pending; }
    int wakeDescriptor() const { return m_pipe[0]; }
    std::vector<ParseResult> takeResults();

private:
    void work();

    UrlRules m_rules;
    QByteArray m_productToken;
    std::mutex m_mutex;
    std::condition_variable m_wanted;
    std::deque<ParseJob> m_jobs;
    std::vector<ParseResult> m_results;
    bool m_stopping = false;
    int m_pending = 0;
    int m_pipe[2] = {-1, -1};
    std::vector<std::thread> m_threads;
};
