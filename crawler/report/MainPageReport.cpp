// The report's main page: a self-contained HTML page that opens with what to fix. After the run's
// facts and a table of contents come the broken links by target (internal, then external), the links
// that could not be verified by host, and what changed since the last run; then the other reports,
// the links checked by category, the redirects, the failing links page by page, the URLs robots.txt
// excluded and the site's table of contents. Every text taken from the crawled site is escaped.
#include "report/MainPageParts.h"
#include "report/ReportText.h"

#include "web/ShownUrl.h"

#include "contract/EngineContract.h"

#include <QSaveFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Written inline into the head, so the page needs no stylesheet beside it. The class names are
// shared with the section writers in the other files and have to change together with them. The
// filter's place stays invisible while it is strictly empty, and the hidden attribute wins over
// any other display rule. The text must not contain a closing parenthesis followed by a double
// quote, which would end the raw string.
const char* const styleSheet = R"(
body { font-family: system-ui, sans-serif; margin: 2em auto; max-width: 72em; padding: 0 1em; color: #222; }
h1 { font-size: 1.6em; margin-bottom: .2em; } h2 { margin-top: 1.8em; border-bottom: 1px solid #ccc; }
h3 { font-size: 1em; margin: 1.2em 0 .3em; word-break: break-all; }
table { border-collapse: collapse; width: 100%; } th, td { text-align: left; padding: .25em .6em; vertical-align: top; }
th { background: #f0f0f0; } tr:nth-child(even) td { background: #fafafa; }
.n { text-align: right; width: 6em; } td.u { word-break: break-all; }
.bad { color: #a40000; font-weight: 600; } .note { color: #666; }
.unfinished { border: 2px solid #a40000; background: #fff4f4; padding: .6em 1em; }
ul.toc { columns: 2 24em; padding-left: 1.2em; } ul.toc li { margin: .15em 0; }
nav ul { padding-left: 1.2em; } nav li { margin: .15em 0; }
ul.from { margin: .2em 0; padding-left: 1.2em; word-break: break-all; } .d { color: #555; font-family: monospace; }
.hops { color: #555; font-size: .9em; word-break: break-all; } .code { color: #555; }
.new, .fixed { border-radius: .3em; color: #fff; font-size: .8em; font-weight: 600; padding: 0 .4em; }
.new { background: #a40000; } .fixed { background: #2e7d32; }
details { margin: .4em 0; } summary { cursor: pointer; word-break: break-all; }
#filter { background: #f6f6f6; margin: 1em 0; padding: .3em .6em; } #filter:empty { display: none; }
#filter label { margin-right: 1em; } [hidden] { display: none !important; }
)";

// Both arguments must be passed unescaped: htmlLink escapes them, and text escaped beforehand
// would show its entities to the reader.
QString link(const QString& url, const QString& text)
{
    return htmlLink(url, text);
}

// Holds no state: write() owns the file and the stream, and hands the stream to one section writer
// after another, so the order of the calls is the order of the page. The counts in the contents
// are worked out from the same input before the sections exist, which is why a count and its
// section need to apply the same test.
class MainPageReport : public ReportWriter
{
public:
    QString fileName(const EngineConfig&) const override { return EngineContract::reportMainPage(); }

    IoStatus write(const QString& path, ReportInput& input) const override
    {
        // QSaveFile writes to a temporary file and replaces the target only on commit(), so a
        // report that fails halfway leaves an earlier one at this path untouched.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return IoError{path, file.errorString()};
        QTextStream out(&file);
        // Has to agree with the charset that writeHead() declares in the page.
        out.setEncoding(QStringConverter::Utf8);
        writeHead(out, input);
        writeContentsBlock(out, input);
        writeBrokenTargets(out, input, true);
        writeBrokenTargets(out, input, false);
        writeNotVerified(out, input);
        writeChanges(out, input);
        writeFurtherReports(out, input);
        writeCategories(out, input);
        writeRedirects(out, input);
        // This section reads the link store back while writing, so it reports an error of its own.
        // A status that holds a value is an error; an empty one is success.
        if (IoStatus status = writeFailuresByPage(out, input)) {
            // After this the file can no longer be committed, so the half-written page never
            // reaches the path.
            file.cancelWriting();
            return status;
        }
        writeRobotsExclusions(out, input);
        writeSiteFindings(out, input);
        writeNotRendered(out, input);
        writeContents(out, input);
        // The script stands last so that the tables and the filter's place are already parsed when
        // it runs. It goes out unescaped, as script text must.
        out << "<script>" << mainPageScript << "</script>\n</body>\n</html>\n";
        // The stream buffers its text. Without the flush, commit() could finish the file before
        // the tail of the page reached it, and the status tested next would miss an error in
        // writing that tail.
        out.flush();
        // The order matters: when the stream has failed, commit() is not called and the temporary
        // file is discarded.
        if (out.status() != QTextStream::Ok || !file.commit())
            return IoError{path, file.errorString()};
        return std::nullopt;
    }

private:
    // Opens the html and body elements that write() closes after the last section, then puts the
    // run's facts in a table. Facts that apply only to some runs get a row only when they have a
    // value.
    static void writeHead(QTextStream& out, const ReportInput& input)
    {
        const ProjectSettings& project = input.config->project;
        // Escaped once here, since the name goes into both the title and the heading.
        const QString name = xmlEscaped(project.ProjectName);
        out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            << "<title>Crawl report: " << name << "</title>\n<style>" << styleSheet << "</style>\n</head>\n<body>\n"
            << "<h1>Crawl report: " << name << "</h1>\n<table>\n";
        // The second argument is inserted as HTML so that a cell can hold a link. Callers
        // therefore escape any plain text themselves; numbers need no escaping.
        const auto row = [&out](const QString& label, const QString& html) {
            out << "<tr><th>" << label << "</th><td class=\"u\">" << html << "</td></tr>\n";
        };
        const QString startUrl = shownUrl(project.StartURL);
        row(u"Start URL"_s, link(startUrl, startUrl));
        if (!project.BaseURL.isEmpty())
            row(u"Base URL"_s, xmlEscaped(shownUrl(project.BaseURL)));
        row(u"Started"_s, xmlEscaped(input.startedAt.toString(u"yyyy-MM-dd HH:mm:ss"_s)));
        row(u"Time taken"_s, xmlEscaped(EngineContract::timeTakenText(input.seconds)));
        row(u"Pages crawled"_s, QString::number(input.pagesCrawled));
        row(u"Requests made"_s, QString::number(input.requestsMade));
        // With 12 links asked again and 5 recovered, the row reads "12 links that failed in a way
        // that may pass; 5 recovered". The row is left out when nothing was asked again.
        if (input.linksRechecked > 0)
            row(u"Asked again at the end"_s, QString::number(input.linksRechecked) +
                                                 u" links that failed in a way that may pass; " +
                                                 QString::number(input.linksRecovered) + u" recovered");
        if (input.linksRemembered > 0)
            row(u"Answered from memory"_s,
                QString::number(input.linksRemembered) + u" external links with a good answer of an earlier run");
        if (!input.rendering.isEmpty())
            row(u"Rendered with JavaScript"_s, xmlEscaped(input.rendering));
        row(u"Distinct URLs found"_s, QString::number(input.urls->size()));
        row(u"User agent"_s, xmlEscaped(input.config->userAgent()));
        out << "</table>\n";
        // The two notices are independent: either, both or neither may appear, and each writes
        // nothing when its condition does not hold.
        writeUnfinishedNotice(out, input);
        writeSessionEndNotice(out, input);
    }

    // A site behind a login whose session ended partway: what was crawled after it may be what a
    // visitor sees, not a member.
    static void writeSessionEndNotice(QTextStream& out, const ReportInput& input)
    {
        if (input.sessionEndPages == 0)
            return;
        out << "<p class=\"unfinished\" role=\"alert\" id=\"session-ended\"><strong>The login session seems to "
               "have ended:</strong> "
            << link(input.sessionEndPage, input.sessionEndPage) << " sent the crawl to the login page "
            << xmlEscaped(input.loginPage);
        // The count includes the page already named in the sentence, hence the subtraction: 4
        // pages give "and 3 more pages did after it".
        if (input.sessionEndPages > 1)
            out << ", and " << (input.sessionEndPages - 1) << " more pages did after it";
        out << ". Pages crawled from then on may have answered as to a visitor who is not logged in: log in "
               "again (Crawl Settings, Log in with a browser) and run the crawl once more.</p>\n";
    }

    // A crawl that ended early says so before anything else, so no one takes its counts for the site's.
    static void writeUnfinishedNotice(QTextStream& out, const ReportInput& input)
    {
        // An empty reason stands for a crawl that completed.
        if (input.unfinishedBecause.isEmpty())
            return;
        out << "<p class=\"unfinished\" role=\"alert\" id=\"unfinished\"><strong>This crawl did not complete: "
            << xmlEscaped(input.unfinishedBecause)
            << ".</strong> The report covers the pages crawled and the links checked before it ended; links "
               "still waiting are counted as not checked, and no HTML Help report, search page or sitemap was "
               "made.</p>\n";
    }

    // Tests the category in the URL's record, just as writeRobotsExclusions() does, so the number
    // in the contents equals the rows of that table.
    static qint64 robotsExclusions(const ReportInput& input)
    {
        qint64 count = 0;
        for (UrlId id = 0; id < input.urls->size(); ++id)
            count += (*input.urls)[id].category == LinkCategory::RobotsExcluded ? 1 : 0;
        return count;
    }

    // Decides both the page count in the contents and the list that writeContents() writes. A page
    // marked noindex is left out of both.
    static bool inContents(const UrlRecord& record) { return record.isPage && record.internal && !record.noindex; }

    // The sections with their counts, each a link to it, and the place of the filter.
    static void writeContentsBlock(QTextStream& out, const ReportInput& input)
    {
        // Title and count are written as they come, so only fixed wording and numbers may be
        // passed. The id must equal the one on the section's heading or the link leads nowhere. An
        // empty count also drops the colon.
        const auto item = [&out](const char* id, const QString& title, const QString& count, bool bad = false) {
            out << "<li><a href=\"#" << id << "\">" << title << "</a>" << (count.isEmpty() ? "" : ": ")
                << (bad ? "<span class=\"bad\">" : "") << count << (bad ? "</span>" : "") << "</li>\n";
        };
        const auto targets = [](qint64 count) { return countOf(count, u"target"_s, u"targets"_s); };
        qint64 brokenInternal = 0;
        qint64 brokenExternal = 0;
        qint64 notVerified = 0;
        // Applies the same tests as the tables by target, so the totals match their rows. Broken
        // targets are divided into internal and external; those not verified are counted together.
        // One broken internal, one broken external and two unverified targets give 1, 1 and 2.
        for (const FailingTarget& target : input.index.failing) {
            const LinkVerdict verdict = verdictOf(target.outcome.category);
            const bool internal = (*input.urls)[target.target].internal;
            brokenInternal += verdict == LinkVerdict::Broken && internal ? 1 : 0;
            brokenExternal += verdict == LinkVerdict::Broken && !internal ? 1 : 0;
            notVerified += verdict == LinkVerdict::NotVerified ? 1 : 0;
        }
        qint64 checked = 0;
        for (const qint64 count : input.counts)
            checked += count;
        qint64 sitePages = 0;
        for (UrlId id = 0; id < input.urls->size(); ++id)
            sitePages += inContents((*input.urls)[id]) ? 1 : 0;

        out << "<nav id=\"contents\">\n<h2>Contents</h2>\n<ul>\n";
        item("broken-internal", u"Broken internal links"_s, targets(brokenInternal), brokenInternal > 0);
        item("broken-external", u"Broken external links"_s, targets(brokenExternal), brokenExternal > 0);
        // Reads like "5 targets on 2 hosts". It is never marked bad, because these links are not
        // counted as broken.
        item("not-verified", u"Not verified"_s,
             targets(notVerified) + u" on "_s + countOf(notVerifiedHosts(input), u"host"_s, u"hosts"_s));
        const RunChanges& changes = input.changes;
        // Two new breakages and one fix give "2 newly broken, 1 fixed". Only new breakages turn
        // the text red; fixes alone do not.
        item("since-last-run", u"Since the last run"_s,
             changes.compared ? countOf(changes.newlyBroken.size(), u"newly broken"_s, u"newly broken"_s) + u", "_s +
                                    countOf(qint64(changes.fixed.size()), u"fixed"_s, u"fixed"_s)
                              : u"no earlier run on record"_s,
             !changes.newlyBroken.isEmpty());
        // The reports are numbered from 1 by their place in the vector. writeFurtherReports()
        // numbers its headings the same way, so both loops must run over the same order.
        for (size_t i = 0; i < input.furtherReports.size(); ++i)
            out << "<li><a href=\"#report-" << i + 1 << "\">" << xmlEscaped(input.furtherReports[i].heading)
                << "</a></li>\n";
        item("links-checked", u"Links checked"_s, countOf(checked, u"distinct URL"_s, u"distinct URLs"_s));
        item("redirects", u"Redirected links"_s, QString::number(redirectedLinks(input)));
        item("by-page", u"Broken and failing links, by page"_s,
             countOf(input.index.pagesWithFailures, u"page"_s, u"pages"_s));
        item("robots", u"Excluded by robots.txt"_s, QString::number(robotsExclusions(input)));
        // Adds its own items to the list that is still open here, so it has to stay between the
        // opening and closing ul tags.
        writeFindingItems(out, input);
        item("site-contents", u"Contents of the site"_s, countOf(sitePages, u"page"_s, u"pages"_s));
        // The filter's div is written without even a space inside, because the style sheet hides
        // it only while it is empty.
        out << "<li>For scripts: <a href=\"links.csv\">links.csv</a>, <a href=\"links.json\">links.json</a>, "
               "<a href=\"sitemap.xml\">sitemap.xml</a></li>\n</ul>\n</nav>\n<div id=\"filter\"></div>\n";
    }

    // The heading is escaped but the body is not: each further report has to supply finished HTML
    // with its site text already escaped.
    static void writeFurtherReports(QTextStream& out, const ReportInput& input)
    {
        for (size_t i = 0; i < input.furtherReports.size(); ++i)
            out << "<h2 id=\"report-" << i + 1 << "\">" << xmlEscaped(input.furtherReports[i].heading) << "</h2>\n"
                << input.furtherReports[i].html << '\n';
    }

    static void writeCategories(QTextStream& out, const ReportInput& input)
    {
        out << "<h2 id=\"links-checked\">Links checked</h2>\n<table>\n<tr><th>Outcome</th><th>Distinct "
               "URLs</th></tr>\n";
        // Steps through the enum by number, so a category added between Ok and LinkCategoryCount
        // gets a row without a change here. Categories with a count of zero are listed too.
        for (int c = int(LinkCategory::Ok); c < LinkCategoryCount; ++c) {
            const auto category = LinkCategory(c);
            const qint64 count = input.counts[size_t(c)];
            // A failing category is red only when it has links: a count of 0 stays plain, a count
            // of 3 is marked.
            out << "<tr><td" << (isFailure(category) && count > 0 ? " class=\"bad\"" : "") << ">"
                << xmlEscaped(categoryHeading(category)) << "</td><td class=\"n\">" << count << "</td></tr>\n";
        }
        out << "<tr><th>All checked</th><th class=\"n\">" << input.checkedTotal() << "</th></tr>\n</table>\n";
        // Shown only when some fragments went unchecked, so that the totals above are not read as
        // covering them.
        if (!input.fragmentsNotChecked.empty()) {
            out << "<p class=\"note\" id=\"fragments-not-checked\">Not every #fragment could be looked for: the "
                   "crawl keeps its memory bounded whatever a site holds.</p>\n<ul>\n";
            for (const FragmentsNotChecked& notChecked : input.fragmentsNotChecked)
                out << "<li class=\"bad\">" << xmlEscaped(notChecked.text()) << ".</li>\n";
            out << "</ul>\n";
        }
        const ProjectSettings& project = input.config->project;
        if (!project.CheckSiteInternalLinks || !project.CheckSiteExternalLinks)
            out << "<p class=\"note\">Not checked by this project's settings: "
                << (!project.CheckSiteInternalLinks && !project.CheckSiteExternalLinks ? "internal and external links"
                    : !project.CheckSiteInternalLinks                                  ? "internal links"
                                                                                       : "external links")
                << ".</p>\n";
    }

    static void writeRobotsExclusions(QTextStream& out, const ReportInput& input)
    {
        out << "<h2 id=\"robots\">Excluded by robots.txt</h2>\n";
        bool any = false;
        for (UrlId id = 0; id < input.urls->size(); ++id) {
            const UrlRecord& record = (*input.urls)[id];
            if (record.category != LinkCategory::RobotsExcluded)
                continue;
            // Opened only once an excluded URL turns up; the same flag later chooses between
            // closing the table and writing the sentence that there was none.
            if (!any)
                out << "<div class=\"grp\"><table class=\"f\">\n<tr><th>URL</th><th>Rule</th></tr>\n";
            any = true;
            out << "<tr data-o=\"" << xmlEscaped(categoryName(LinkCategory::RobotsExcluded)) << "\"><td class=\"u\">"
                << urlLink(record) << "</td><td>" << xmlEscaped(record.detail) << "</td></tr>\n";
        }
        out << (any ? "</table></div>\n" : "<p>robots.txt excluded no URL.</p>\n");
    }

    // The pages the browser could not render, when the crawl rendered: their links are those sent.
    static void writeNotRendered(QTextStream& out, const ReportInput& input)
    {
        // An empty text means that the crawl did not render pages, so the section is left out
        // altogether instead of claiming that every page was rendered.
        if (input.rendering.isEmpty())
            return;
        out << "<h2 id=\"not-rendered\">Pages not rendered</h2>\n";
        if (input.pagesNotRendered.empty()) {
            out << "<p>Every page that was to be rendered with JavaScript was.</p>\n";
            return;
        }
        out << "<p class=\"note\">The browser could not render these pages, so their links are those of the "
               "page as the server sent it; links their scripts make were not found.</p>\n"
            << "<div class=\"grp\"><table class=\"f\">\n<tr><th>Page</th><th>Why</th></tr>\n";
        for (const auto& [id, why] : input.pagesNotRendered)
            out << "<tr><td class=\"u\">" << urlLink((*input.urls)[id]) << "</td><td>" << xmlEscaped(why)
                << "</td></tr>\n";
        out << "</table></div>\n";
    }

    // Lists the pages in the order of their ids. The address and title are passed on raw, because
    // htmlLink() escapes both.
    static void writeContents(QTextStream& out, const ReportInput& input)
    {
        out << "<h2 id=\"site-contents\">Contents of the site</h2>\n<ul class=\"toc\">\n";
        for (UrlId id = 0; id < input.urls->size(); ++id) {
            const UrlRecord& record = (*input.urls)[id];
            if (!inContents(record))
                continue;
            out << "<li>" << htmlLink(QString::fromLatin1(shownUrl(record.url)), input.tocTitle(id)) << "</li>\n";
        }
        out << "</ul>\n";
    }
};

} // namespace

// The class lives in an unnamed namespace, so other files obtain it through this function and see
// only the ReportWriter interface. The caller owns the result.
std::unique_ptr<ReportWriter> makeMainPageReport()
{
    return std::make_unique<MainPageReport>();
}
