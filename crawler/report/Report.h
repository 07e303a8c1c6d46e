#pragma once

#include "crawl/CrawlStores.h"
#include "crawl/EngineConfig.h"
#include "crawl/RunRecord.h"
#include "crawl/UrlTable.h"
#include "report/LinkIndex.h"
#include "report/RunChanges.h"
#include "report/SiteFindings.h"

#include "platform/IoError.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// A report that the main page links to, with what it has to say: HTML, every crawled text in it escaped.
struct FurtherReport
{
    QString heading;
    QString html;
};

// Links to a #fragment that a bound of the crawl left unchecked: how many, and the bound in words,
// for the main page, links.json and the log. Memory stays bounded whatever a site holds, so a bound
// may leave some out; the reports say so instead of passing them over.
struct FragmentsNotChecked
{
    qint64 count = 0;
    QString what; // what went unchecked, after the count: "links to a #fragment on 1 page"
    QString why;  // the bound

    QString text() const;
};

// What the reports are made from: the crawl's URLs with each one's resolved outcome, the links found
// on its pages (read back from the link store), what the crawl staged for the reports, and the facts
// of the run. Writers that run early leave what later ones need: the local copies, further reports.
struct ReportInput
{
    const EngineConfig* config = nullptr;
    const UrlTable* urls = nullptr;
    CrawlStores* stores = nullptr;
    std::function<void(const QString&)> log; // a line for the crawl's log
    UrlId start = NoUrl;
    QDateTime startedAt;
    qint64 seconds = 0;
    qint64 pagesCrawled = 0;
    qint64 requestsMade = 0;
    // Why the crawl ended before it was complete ("it was stopped by SIGTERM"); empty when it completed.
    QString unfinishedBecause;
    qint64 linksRechecked = 0;  // asked once more at the end after a failure that may pass
    qint64 linksRecovered = 0;  // of those, answered well then
    qint64 linksRemembered = 0; // external links whose good answer came from an earlier run
    // What rendering pages built by script did ("12 pages rendered, 1 not rendered, ..."); empty when
    // the crawl rendered none.
    QString rendering;
    // The pages the browser could not render, and why; the first of them, as the crawl keeps them.
    std::vector<std::pair<UrlId, QString>> pagesNotRendered;
    // When the login session seemed to end: the first page that sent the crawl to the login page, and
    // how many pages did.
    QString sessionEndPage;
    QString loginPage;
    qint64 sessionEndPages = 0;

    std::vector<LinkOutcome> outcomes; // by UrlId
    std::vector<bool> checked;         // by UrlId: isChecked
    // Distinct checked URLs by category; for MissingAnchor, distinct pairs of a page and a fragment.
    std::array<qint64, LinkCategoryCount> counts{};
    qint64 checkedTotal() const;         // the counts of every category a checked URL can have
    qint64 brokenTotal() const;          // the counts of the categories that are broken
    std::vector<quint64> missingAnchors; // FragmentChecks::key of each pair found missing, sorted
    bool fragmentsChecked = true;        // the crawl looked for the anchors that links' fragments name
    IoStatus missingAnchorLinksFailure;  // why the links to them could not be copied to their own store
    std::vector<FragmentsNotChecked> fragmentsNotChecked; // one for each bound that left some out
    bool isMissingAnchor(UrlId target, quint32 fragmentHash) const;

    // Calls visit for every link the reports show, page by page in the order the pages were crawled:
    // each page's links to its targets, then its links to anchors its targets lack. Stops when visit
    // returns false; fails when a store cannot be read back, saying why.
    IoStatus forEachLink(const std::function<bool(const LinkOccurrence&)>& visit) const;
    // The outcome of one link: its target's, or MissingAnchor when the target is a good page that lacks
    // the anchor its fragment names.
    LinkOutcome outcomeOf(const LinkOccurrence& link) const;
    // The link's target as the reports show it: the URL as shown (web/ShownUrl), with "#" and its
    // fragment when it has one.
    QString targetText(const LinkOccurrence& link) const;

    // The project's last run as it recorded itself, when there was one to read, and what changed
    // since (compared by writeReports).
    std::optional<RunRecord> lastRun;
    RunChanges changes;
    // Which URLs are linked to, and the failing targets with their pages; built by writeReports.
    LinkIndex index;
    // The site checks that were on, what the crawl learnt for them, and what they found (built with
    // the index).
    SiteChecks siteChecks;
    SiteCheckFacts siteFacts;
    SiteFindings findings;

    // Whether a URL's outcome is reported as a checked link: its kind of checking is on and it got one.
    bool isChecked(UrlId id) const;
    // The title for the table of contents: TOCPrefix taken off the front, the URL when untitled.
    QString tocTitle(UrlId id) const;

    bool copiesMade = false; // the HTML Help report wrote its local copies
    // The path of a URL's local copy relative to the report folder, or empty when it has none.
    QString copyPath(UrlId id) const;
    // Where a link to url leads in the local copies: the copy of the page or file its redirects end
    // at, or empty when that has no copy. url is absolute and normalised by the crawl's rules.
    QString copyPathOf(const QUrl& url) const;

    std::vector<FurtherReport> furtherReports;

    // The report folder, and the folder the reports are written in until they are all put in place
    // there together (StagedReportFolder); set by writeReports.
    QString reportFolder;
    QString stagingFolder;
    // A path in the staging folder as it is once the reports are in place, for the log and the reports.
    QString shownPath(const QString& path) const;
    // Files of the report folder that this run's reports replace with nothing (their writer made none).
    QStringList removeWithReports;
};

ReportInput makeReportInput(const EngineConfig& config, const UrlTable& urls, CrawlStores& stores, UrlId start);

// One report file of the report folder. The main page and the link lists are the reports of a crawl;
// further formats join by adding a writer to reportWriters().
class ReportWriter
{
public:
    virtual ~ReportWriter() = default;
    virtual QString fileName(const EngineConfig& config) const = 0;
    virtual IoStatus write(const QString& path, ReportInput& input) const = 0;
    // Whether write() only reads the input (it changes nothing in it and logs nothing), so that it may
    // run on a thread of its own beside the other writers.
    virtual bool onlyReads() const { return false; }
};

std::vector<std::unique_ptr<ReportWriter>> reportWriters(const EngineConfig& config, bool completed = true);
std::unique_ptr<ReportWriter> makeMainPageReport();
std::unique_ptr<ReportWriter> makeLinkListReport();
std::unique_ptr<ReportWriter> makeLinkJsonReport();
std::unique_ptr<ReportWriter> makeSitemapReport();
std::unique_ptr<ReportWriter> makeHtmlHelpReport();
std::unique_ptr<ReportWriter> makeSearchReport();

// Creates the folder when missing, indexes the links, compares them with the last run and writes
// every report, beside the last run's, then puts them all in place together; stops at the first
// failure, leaving the last run's reports as they were. Writers that only read run on threads of
// their own, the rest in order on this one.
IoStatus writeReports(const QString& folder, ReportInput& input);

// Writes a JUnit XML file of the checked link targets to path: a test case each, failing when the
// link is broken and skipped when it could not be verified. Needs the index that writeReports built.
IoStatus writeJUnitReport(const QString& path, const ReportInput& input);

// The number of broken link targets inside the crawl's scope. Needs the index that writeReports built.
qint64 brokenInternalTargets(const ReportInput& input);
