// The report's main page: a self-contained HTML page with the run's facts, the links checked by
// category, the failing links grouped by the page they are on, the URLs robots.txt excluded and the
// site's table of contents. Every text taken from the crawled site is escaped.
#include "report/Report.h"

#include "contract/EngineContract.h"

#include <QSaveFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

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
)";

QString link(const QString& url, const QString& text)
{
    return u"<a href=\""_s + htmlEscaped(url) + u"\">" + htmlEscaped(text) + u"</a>";
}

class MainPageReport : public ReportWriter
{
public:
    QString fileName(const EngineConfig&) const override { return EngineContract::reportMainPage(); }

    IoStatus write(const QString& path, ReportInput& input) const override
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return IoError{path, file.errorString()};
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        writeHead(out, input);
        writeFurtherReports(out, input);
        writeCategories(out, input);
        if (!writeFailures(out, input)) {
            file.cancelWriting();
            return IoError{path, u"the links found could not be read back from the engine's store"_s};
        }
        writeRedirects(out, input);
        writeRobotsExclusions(out, input);
        writeContents(out, input);
        out << "</body>\n</html>\n";
        out.flush();
        if (out.status() != QTextStream::Ok || !file.commit())
            return IoError{path, file.errorString()};
        return std::nullopt;
    }

private:
    static void writeHead(QTextStream& out, const ReportInput& input)
    {
        const ProjectSettings& project = input.config->project;
        const QString name = htmlEscaped(project.ProjectName);
        out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            << "<title>Crawl report: " << name << "</title>\n<style>" << styleSheet << "</style>\n</head>\n<body>\n"
            << "<h1>Crawl report: " << name << "</h1>\n<table>\n";
        const auto row = [&out](const QString& label, const QString& html) {
            out << "<tr><th>" << label << "</th><td class=\"u\">" << html << "</td></tr>\n";
        };
        row(u"Start URL"_s, link(project.StartURL, project.StartURL));
        if (!project.BaseURL.isEmpty())
            row(u"Base URL"_s, htmlEscaped(project.BaseURL));
        row(u"Started"_s, htmlEscaped(input.startedAt.toString(u"yyyy-MM-dd HH:mm:ss"_s)));
        row(u"Time taken"_s, htmlEscaped(EngineContract::timeTakenText(input.seconds)));
        row(u"Pages crawled"_s, QString::number(input.pagesCrawled));
        row(u"Requests made"_s, QString::number(input.requestsMade));
        if (input.linksRechecked > 0)
            row(u"Asked again at the end"_s, QString::number(input.linksRechecked) +
                                                 u" links that failed in a way that may pass; " +
                                                 QString::number(input.linksRecovered) + u" recovered");
        row(u"Distinct URLs found"_s, QString::number(input.urls->size()));
        row(u"User agent"_s, htmlEscaped(input.config->userAgent()));
        out << "</table>\n";
        writeUnfinishedNotice(out, input);
    }

    // A crawl that ended early says so before anything else, so no one takes its counts for the site's.
    static void writeUnfinishedNotice(QTextStream& out, const ReportInput& input)
    {
        if (input.unfinishedBecause.isEmpty())
            return;
        out << "<p class=\"unfinished\" role=\"alert\" id=\"unfinished\"><strong>This crawl did not complete: "
            << htmlEscaped(input.unfinishedBecause)
            << ".</strong> The report covers the pages crawled and the links checked before it ended; links "
               "still waiting are counted as not checked, and no HTML Help or search page was made.</p>\n";
    }

    static void writeFurtherReports(QTextStream& out, const ReportInput& input)
    {
        for (const FurtherReport& report : input.furtherReports)
            out << "<h2>" << htmlEscaped(report.heading) << "</h2>\n" << report.html << '\n';
    }

    static void writeCategories(QTextStream& out, const ReportInput& input)
    {
        out << "<h2>Links checked</h2>\n<table>\n<tr><th>Outcome</th><th>Distinct URLs</th></tr>\n";
        qint64 total = 0;
        for (int c = int(LinkCategory::Ok); c < LinkCategoryCount; ++c) {
            const auto category = LinkCategory(c);
            const qint64 count = input.counts[size_t(c)];
            total += count;
            out << "<tr><td" << (isFailure(category) && count > 0 ? " class=\"bad\"" : "") << ">"
                << htmlEscaped(categoryHeading(category)) << "</td><td class=\"n\">" << count << "</td></tr>\n";
        }
        out << "<tr><th>All checked</th><th class=\"n\">" << total << "</th></tr>\n</table>\n";
        const ProjectSettings& project = input.config->project;
        if (!project.CheckSiteInternalLinks || !project.CheckSiteExternalLinks)
            out << "<p class=\"note\">Not checked by this project's settings: "
                << (!project.CheckSiteInternalLinks && !project.CheckSiteExternalLinks ? "internal and external links"
                    : !project.CheckSiteInternalLinks                                 ? "internal links"
                                                                                      : "external links")
                << ".</p>\n";
    }

    static bool writeFailures(QTextStream& out, ReportInput& input)
    {
        out << "<h2>Broken and failing links, by page</h2>\n";
        UrlId currentPage = NoUrl;
        qint64 shown = 0;
        const bool read = input.links->forEach([&](const LinkOccurrence& occurrence) {
            const LinkOutcome outcome = input.outcomeOf(occurrence);
            if (!isFailure(outcome.category) || !input.isChecked(occurrence.target))
                return true;
            if (occurrence.source != currentPage) {
                if (currentPage != NoUrl)
                    out << "</table>\n";
                currentPage = occurrence.source;
                const QString url = QString::fromLatin1((*input.urls)[currentPage].url);
                out << "<h3>On " << link(url, url) << "</h3>\n<table>\n"
                    << "<tr><th>Link text</th><th>Target</th><th>Outcome</th></tr>\n";
            }
            const QString target = input.targetText(occurrence);
            out << "<tr><td>" << htmlEscaped(QString::fromUtf8(occurrence.text)) << "</td><td class=\"u\">" << link(target, target)
                << "</td><td class=\"bad\">" << htmlEscaped(categoryName(outcome.category))
                << (outcome.detail.isEmpty() ? QString() : u": "_s + htmlEscaped(outcome.detail)) << "</td></tr>\n";
            ++shown;
            return true;
        });
        if (currentPage != NoUrl)
            out << "</table>\n";
        if (shown == 0)
            out << "<p>No broken or failing links were found.</p>\n";
        return read;
    }

    static void writeRedirects(QTextStream& out, const ReportInput& input)
    {
        bool any = false;
        for (UrlId id = 0; id < input.urls->size(); ++id) {
            const LinkOutcome& outcome = input.outcomes[id];
            if (outcome.category != LinkCategory::Redirected || !input.isChecked(id))
                continue;
            if (!any)
                out << "<h2>Redirected links</h2>\n<table>\n<tr><th>URL</th><th>Ends at</th></tr>\n";
            any = true;
            const QString from = QString::fromLatin1((*input.urls)[id].url);
            const QString to = QString::fromLatin1((*input.urls)[outcome.finalUrl].url);
            out << "<tr><td class=\"u\">" << link(from, from) << "</td><td class=\"u\">" << link(to, to)
                << "</td></tr>\n";
        }
        if (any)
            out << "</table>\n";
    }

    static void writeRobotsExclusions(QTextStream& out, const ReportInput& input)
    {
        out << "<h2>Excluded by robots.txt</h2>\n";
        bool any = false;
        for (UrlId id = 0; id < input.urls->size(); ++id) {
            const UrlRecord& record = (*input.urls)[id];
            if (record.category != LinkCategory::RobotsExcluded)
                continue;
            if (!any)
                out << "<table>\n<tr><th>URL</th><th>Rule</th></tr>\n";
            any = true;
            const QString url = QString::fromLatin1(record.url);
            out << "<tr><td class=\"u\">" << link(url, url) << "</td><td>" << htmlEscaped(record.detail)
                << "</td></tr>\n";
        }
        out << (any ? "</table>\n" : "<p>robots.txt excluded no URL.</p>\n");
    }

    static void writeContents(QTextStream& out, const ReportInput& input)
    {
        out << "<h2>Contents of the site</h2>\n<ul class=\"toc\">\n";
        for (UrlId id = 0; id < input.urls->size(); ++id) {
            const UrlRecord& record = (*input.urls)[id];
            if (!record.isPage || !record.internal || record.noindex)
                continue;
            out << "<li>" << link(QString::fromLatin1(record.url), input.tocTitle(id)) << "</li>\n";
        }
        out << "</ul>\n";
    }
};

} // namespace

std::unique_ptr<ReportWriter> makeMainPageReport()
{
    return std::make_unique<MainPageReport>();
}
