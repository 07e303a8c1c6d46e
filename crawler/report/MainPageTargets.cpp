// The main page's lists of what to fix: each failing target once, with its outcome and the pages
// that link to it; broken links by target, the links that could not be verified by host.
#include "report/MainPageParts.h"
#include "report/ReportText.h"

#include <QMap>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// The last parameter has three settings: 1 for internal targets, 0 for external and any negative
// number for both. The result keeps the order of the failing index and points into it, so it is
// valid only while that list is left unchanged.
std::vector<const FailingTarget*> targetsWhere(const ReportInput& input, LinkVerdict verdict, int internal)
{
    std::vector<const FailingTarget*> targets;
    for (const FailingTarget& target : input.index.failing) {
        if (verdictOf(target.outcome.category) == verdict &&
            (internal < 0 || (*input.urls)[target.target].internal == bool(internal)))
            targets.push_back(&target);
    }
    return targets;
}

// One row a target: its URL (and hops when it redirects), its outcome, and the pages linking to it.
void writeTargetTable(QTextStream& out, const ReportInput& input, const std::vector<const FailingTarget*>& targets)
{
    out << "<table class=\"f\">\n<tr><th>Target</th><th>Outcome</th><th>Linked from</th></tr>\n";
    for (const FailingTarget* target : targets) {
        const UrlId id = target->target;
        const UrlRecord& record = (*input.urls)[id];
        const LinkOutcome& outcome = target->outcome;
        out << "<tr data-o=\"" << xmlEscaped(categoryName(outcome.category)) << "\"><td class=\"u\">"
            << urlLink(record);
        out << fragmentHtml(target->fragment);
        // Uses the same key as the table of changes, so a target is marked new here exactly when
        // its key is in that set.
        if (input.changes.newlyBroken.contains(failingTargetKey(*input.urls, *target)))
            out << " <span class=\"new\">new since the last run</span>";
        if (record.redirectTo != NoUrl)
            out << "<div class=\"hops\">" << hopsHtml(input, id) << "</div>";
        out << "</td><td class=\"bad\">" << xmlEscaped(outcomeText(outcome)) << "</td><td>linked from "
            << countOf(target->pageCount, u"page"_s, u"pages"_s) << "<ul class=\"from\">\n";
        for (const LinkingPage& page : target->pages)
            out << "<li>" << urlLink((*input.urls)[page.page]) << ": " << linkLabelHtml(page.element, page.text)
                << "</li>\n";
        // The index may hold fewer linking pages than it counted. With 25 counted and 10 held, the
        // list ends with "and 15 more pages, listed in links.csv".
        if (target->pageCount > qint64(target->pages.size()))
            out << "<li class=\"note\">and "
                << countOf(target->pageCount - qint64(target->pages.size()), u"more page"_s, u"more pages"_s)
                << ", listed in links.csv</li>\n";
        out << "</ul></td></tr>\n";
    }
    out << "</table>\n";
}

QString hostOf(const UrlRecord& record)
{
    const QUrl url = QUrl::fromEncoded(record.url);
    // QUrl returns an IPv6 host without its brackets; they are put back so that the port's colon
    // stands apart from those of the address.
    const QString host = url.host().contains(u':') ? u'[' + url.host() + u']' : url.host(); // an IPv6 address
    return url.port() < 0 ? host : host + u':' + QString::number(url.port());
}

} // namespace

// The flag becomes 1 or 0 when passed to targetsWhere(), never the negative value that means both.
// The heading is written even when the list is empty, since the contents links to it.
void writeBrokenTargets(QTextStream& out, const ReportInput& input, bool internal)
{
    const std::vector<const FailingTarget*> targets = targetsWhere(input, LinkVerdict::Broken, internal);
    out << "<h2 id=\"" << (internal ? "broken-internal" : "broken-external") << "\">Broken "
        << (internal ? "internal" : "external") << " links, by target</h2>\n";
    if (targets.empty()) {
        out << "<p>No broken " << (internal ? "internal" : "external") << " link was found.</p>\n";
        return;
    }
    out << "<div class=\"grp\">\n";
    writeTargetTable(out, input, targets);
    out << "</div>\n";
}

// Counts through hostOf(), as the grouping below does, so the number in the contents equals the
// groups shown.
qint64 notVerifiedHosts(const ReportInput& input)
{
    QSet<QString> hosts;
    for (const FailingTarget* target : targetsWhere(input, LinkVerdict::NotVerified, -1))
        hosts.insert(hostOf((*input.urls)[target->target]));
    return hosts.size();
}

void writeNotVerified(QTextStream& out, const ReportInput& input)
{
    out << "<h2 id=\"not-verified\">Not verified, by host</h2>\n";
    const std::vector<const FailingTarget*> targets = targetsWhere(input, LinkVerdict::NotVerified, -1);
    if (targets.empty()) {
        out << "<p>Every checked link got an answer that tells whether it works.</p>\n";
        return;
    }
    out << "<p class=\"note\">The crawl could not tell whether these links work: the host asked it to wait, did not "
           "answer in time, or could not be reached from this machine. They are not counted as broken; check "
           "them again later.</p>\n";
    // The map keeps its keys sorted, which gives the hosts an alphabetical order for the sort
    // below to build on.
    QMap<QString, std::vector<const FailingTarget*>> byHost;
    for (const FailingTarget* target : targets)
        byHost[hostOf((*input.urls)[target->target])].push_back(target);
    const QStringList names = byHost.keys();
    std::vector<QString> hosts(names.cbegin(), names.cend());
    // Hosts with the most links come first, and the stable sort leaves ties alphabetical: a with 1
    // link, b with 3 and c with 3 come out as b, c, a. The comparison must stay strict, as
    // std::stable_sort requires. Every name is a key of the map, so the lookups insert nothing.
    std::stable_sort(hosts.begin(), hosts.end(),
                     [&byHost](const QString& a, const QString& b) { return byHost[a].size() > byHost[b].size(); });
    for (const QString& host : hosts) {
        const std::vector<const FailingTarget*>& hostTargets = byHost[host];
        // The braces set every count to zero before the tally.
        std::array<qint64, LinkCategoryCount> counts{};
        for (const FailingTarget* target : hostTargets)
            ++counts[size_t(input.outcomes[target->target].category)];
        QStringList parts;
        // Names only the categories that occur, in enum order, so the summary line shows what went
        // wrong without being opened.
        for (int c = 0; c < LinkCategoryCount; ++c) {
            if (counts[size_t(c)] > 0)
                parts << QString::number(counts[size_t(c)]) + u' ' + categoryName(LinkCategory(c));
        }
        // Each host is a group of its own, so the filter can hide it whole. The details element
        // starts closed, which keeps a host with many links down to one line.
        out << "<div class=\"grp\"><details><summary><b>" << xmlEscaped(host)
            << "</b>: " << countOf(qint64(hostTargets.size()), u"link"_s, u"links"_s) << " ("
            << xmlEscaped(parts.join(u", "_s)) << ")</summary>\n";
        writeTargetTable(out, input, hostTargets);
        out << "</details></div>\n";
    }
}
