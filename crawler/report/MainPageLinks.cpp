// The main page's lists of links beside the lists of what to fix: what changed since the last run,
// the redirects with their hops, and the failing links page by page.
#include "report/MainPageParts.h"
#include "report/ReportText.h"
#include "web/ShownUrl.h"

using namespace Qt::StringLiterals;

// Writes the changes section in one of three forms: a note when there is no earlier run to compare
// with, a line of counts alone when nothing changed, or the counts followed by a table. The
// heading comes before every return because the contents list links to its id whatever the
// outcome.
void writeChanges(QTextStream& out, const ReportInput& input)
{
    const RunChanges& changes = input.changes;
    out << "<h2 id=\"since-last-run\">Since the last run</h2>\n";
    if (!changes.compared) {
        out << "<p>No earlier run of this project is on record, so no link is marked new or fixed. This run is "
               "recorded for the next.</p>\n";
        return;
    }
    out << "<p>Compared with the run that ended "
        << xmlEscaped(changes.lastRunAt.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)) << ": "
        << countOf(changes.newlyBroken.size(), u"link newly broken"_s, u"links newly broken"_s) << ", "
        << countOf(qint64(changes.fixed.size()), u"fixed"_s, u"fixed"_s) << ".</p>\n";
    if (!changes.lastRunComplete)
        out << "<p class=\"note\">That run found more broken links than its record keeps: some links marked new "
               "may have been broken then too.</p>\n";
    if (changes.newlyBroken.isEmpty() && changes.fixed.empty())
        return;
    out << "<div class=\"grp\"><table class=\"f\">\n<tr><th>Change</th><th>Link</th><th>Then</th><th>Now</th></tr>\n";
    // New breakages are found by walking this run's failing targets, since the set in changes only
    // answers whether a key is in it; the URL and outcome for the row come from the index, and
    // rows keep its order.
    for (const FailingTarget& target : input.index.failing) {
        if (!changes.newlyBroken.contains(failingTargetKey(*input.urls, target)))
            continue;
        const LinkOutcome& outcome = target.outcome;
        out << "<tr data-o=\"" << xmlEscaped(categoryName(outcome.category))
            << "\"><td><span class=\"new\">newly broken</span></td><td class=\"u\">"
            << urlLink((*input.urls)[target.target]) << fragmentHtml(target.fragment)
            << "</td><td></td><td class=\"bad\">" << xmlEscaped(outcomeText(outcome)) << "</td></tr>\n";
    }
    // A fixed entry carries its own URL because it may have no id in this crawl: now is NoUrl when
    // the link is gone.
    for (const RunChanges::Fixed& fixed : changes.fixed) {
        const QString url = QString::fromLatin1(shownUrl(fixed.url));
        const QString then =
            fixed.then.category + (fixed.then.detail.isEmpty() ? QString() : u": " + fixed.then.detail);
        // NoUrl has to be tested before the lookup, as it is no index into outcomes.
        const QString now = fixed.now == NoUrl ? u"no longer linked"_s : outcomeText(input.outcomes[fixed.now]);
        const QString outcome =
            fixed.now == NoUrl ? u"no longer linked"_s : categoryName(input.outcomes[fixed.now].category);
        out << "<tr data-o=\"" << xmlEscaped(outcome)
            << "\"><td><span class=\"fixed\">fixed</span></td><td class=\"u\">" << htmlLink(url, url) << "</td><td>"
            << xmlEscaped(then) << "</td><td>" << xmlEscaped(now) << "</td></tr>\n";
    }
    out << "</table></div>\n";
}

namespace {

// Used for both the count and the table, so the number in the contents matches the rows. The start
// URL qualifies even when no page links to it.
bool isReportedRedirect(const ReportInput& input, UrlId id)
{
    return input.outcomes[id].category == LinkCategory::Redirected && input.isChecked(id) &&
           (input.index.isLinked(id) || id == input.start);
}

} // namespace

qint64 redirectedLinks(const ReportInput& input)
{
    qint64 count = 0;
    for (UrlId id = 0; id < input.urls->size(); ++id)
        count += isReportedRedirect(input, id) ? 1 : 0;
    return count;
}

void writeRedirects(QTextStream& out, const ReportInput& input)
{
    out << "<h2 id=\"redirects\">Redirected links</h2>\n";
    bool any = false;
    for (UrlId id = 0; id < input.urls->size(); ++id) {
        if (!isReportedRedirect(input, id))
            continue;
        // The table is opened at the first match, so a crawl without redirects gets the sentence
        // at the end and no empty table.
        if (!any)
            out << "<div class=\"grp\"><table class=\"f\">\n<tr><th>Link</th><th>Hops, each with its "
                   "answer</th></tr>\n";
        any = true;
        out << "<tr data-o=\"" << xmlEscaped(categoryName(LinkCategory::Redirected)) << "\"><td class=\"u\">"
            << urlLink((*input.urls)[id]) << "</td><td class=\"hops\">" << hopsHtml(input, id) << "</td></tr>\n";
    }
    out << (any ? "</table></div>\n" : "<p>No checked link redirects.</p>\n");
}

// Streams the link occurrences and starts a group whenever the source page changes, so a page's
// links must arrive together: sources 3, 3, 7 give two groups, while 3, 7, 3 would give page 3 two
// headings. On a read error the markup is still closed and the status returned, and the caller
// drops the file.
IoStatus writeFailuresByPage(QTextStream& out, ReportInput& input)
{
    out << "<h2 id=\"by-page\">Broken and failing links, by page</h2>\n";
    UrlId currentPage = NoUrl;
    qint64 shown = 0;
    const IoStatus read = input.forEachLink([&](const LinkOccurrence& occurrence) {
        const LinkOutcome outcome = input.outcomeOf(occurrence);
        // Returning true for a link that gets no row lets the walk go on to the next one.
        if (!isFailure(outcome.category) || !input.isChecked(occurrence.target))
            return true;
        if (occurrence.source != currentPage) {
            // NoUrl means that no group is open yet, so there is nothing to close before the
            // first.
            if (currentPage != NoUrl)
                out << "</table></div>\n";
            currentPage = occurrence.source;
            out << "<div class=\"grp\"><h3>On " << urlLink((*input.urls)[currentPage]) << "</h3>\n<table class=\"f\">\n"
                << "<tr><th>Link text</th><th>Target</th><th>Outcome</th></tr>\n";
        }
        out << "<tr data-o=\"" << xmlEscaped(categoryName(outcome.category)) << "\"><td>"
            << linkLabelHtml(occurrence.element, occurrence.text) << "</td><td class=\"u\">"
            << urlLink((*input.urls)[occurrence.target]) << fragmentHtml(occurrence.fragment)
            << (occurrence.rendered ? " <em>(found after rendering)</em>" : "") << "</td><td class=\"bad\">"
            << xmlEscaped(outcomeText(outcome)) << "</td></tr>\n";
        ++shown;
        return true;
    });
    // The loop closes a group only when the next begins, which leaves the last one to be closed
    // here.
    if (currentPage != NoUrl)
        out << "</table></div>\n";
    if (shown == 0)
        out << "<p>No broken or failing links were found.</p>\n";
    return read;
}
