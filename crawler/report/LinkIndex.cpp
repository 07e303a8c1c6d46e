/*
 * Sorts the links of a crawl into what the reports ask for, in one walk over the store and one
 * sort. Every link marks its target as linked and goes to the site findings, even when the target
 * was not checked; only failures of checked targets go on to be grouped. The findings are stored
 * in the input itself, so they are there only after this has run.
 */
#include "LinkIndex.h"

#include "crawl/FragmentChecks.h"
#include "report/Report.h"
#include "report/SiteFindings.h"
#include "web/PageAnchors.h"
#include "web/ShownUrl.h"

#include <QHash>

#include <algorithm>

QByteArray failingTargetKey(const UrlTable& urls, const FailingTarget& target)
{
    const QByteArray url = shownUrl(urls[target.target].url);
    return target.fragment.isEmpty() ? url : url + '#' + target.fragment;
}

IoStatus buildLinkIndex(ReportInput& input, LinkIndex& index)
{
    const UrlTable& urls = *input.urls;
    index.linked.assign(urls.size(), false);
    index.failing.clear();
    index.pagesWithFailures = 0;
    QHash<quint64, size_t> failingAt; // by URL, or by URL and fragment hash (FragmentChecks::key)
    UrlId lastPage = NoUrl;
    SiteFindingsBuilder findings(input);
    const IoStatus read = input.forEachLink([&](const LinkOccurrence& occurrence) {
        index.linked[occurrence.target] = true;
        findings.see(occurrence);
        if (!input.isChecked(occurrence.target))
            return true;
        const LinkOutcome outcome = input.outcomeOf(occurrence);
        if (!isFailure(outcome.category))
            return true;
        const bool anchor = outcome.category == LinkCategory::MissingAnchor;
        // The top bit marks a key for a whole URL, so target 5 gives 2^63 + 5. Missing anchors are
        // keyed with their fragment's hash, so one URL can have several entries.
        const quint64 key =
            anchor ? FragmentChecks::key(occurrence.target, fragmentAnchorHash(occurrence.fragment).value_or(0))
                   : (quint64(1) << 63) | occurrence.target;
        if (occurrence.source != lastPage) { // the store holds a page's links together
            lastPage = occurrence.source;
            ++index.pagesWithFailures;
        }
        auto found = failingAt.constFind(key);
        if (found == failingAt.cend()) {
            // The hash keeps positions, not pointers, because push_back may move the entries.
            found = failingAt.insert(key, index.failing.size());
            index.failing.push_back({occurrence.target, anchor ? occurrence.fragment : QByteArray(), outcome, 0, {}});
        }
        FailingTarget& target = index.failing[*found];
        // Counting goes on past the listing bound: 250 linking pages give a count of 250 with 100
        // listed.
        ++target.pageCount;
        if (target.pages.size() < size_t(LinkIndex::MaxListedPages))
            target.pages.push_back({occurrence.source, occurrence.element, occurrence.text});
        return true;
    });
    input.findings = findings.finish();
    const auto rank = [&](const FailingTarget& target) {
        const bool broken = verdictOf(target.outcome.category) == LinkVerdict::Broken;
        // False sorts before true, so a broken internal target with 3 pages (false, false, -3)
        // comes before a broken external one with 50 (false, true, -50).
        return std::make_tuple(!broken, !urls[target.target].internal, -target.pageCount);
    };
    std::sort(index.failing.begin(), index.failing.end(), [&](const FailingTarget& a, const FailingTarget& b) {
        const auto rankA = rank(a);
        const auto rankB = rank(b);
        if (rankA != rankB)
            return rankA < rankB;
        return a.target != b.target ? urls[a.target].url < urls[b.target].url : a.fragment < b.fragment;
    });
    return read;
}
