#include "LinkIndex.h"

#include "report/Report.h"

#include <QHash>

#include <algorithm>

bool buildLinkIndex(ReportInput& input, LinkIndex& index)
{
    const UrlTable& urls = *input.urls;
    index.linked.assign(urls.size(), false);
    index.failing.clear();
    index.pagesWithFailures = 0;
    QHash<UrlId, size_t> failingAt;
    UrlId lastPage = NoUrl;
    const bool read = input.links->forEach([&](const LinkOccurrence& occurrence) {
        index.linked[occurrence.target] = true;
        if (!input.isChecked(occurrence.target) || !isFailure(input.outcomes[occurrence.target].category))
            return true;
        if (occurrence.source != lastPage) { // the store holds a page's links together
            lastPage = occurrence.source;
            ++index.pagesWithFailures;
        }
        auto found = failingAt.constFind(occurrence.target);
        if (found == failingAt.cend()) {
            found = failingAt.insert(occurrence.target, index.failing.size());
            index.failing.push_back({occurrence.target, 0, {}});
        }
        FailingTarget& target = index.failing[*found];
        ++target.pageCount;
        if (target.pages.size() < size_t(LinkIndex::MaxListedPages))
            target.pages.push_back({occurrence.source, occurrence.element, occurrence.text});
        return true;
    });
    const auto rank = [&](const FailingTarget& target) {
        const bool broken = categoryVerdict(input.outcomes[target.target].category) == LinkVerdict::Broken;
        return std::make_tuple(!broken, !urls[target.target].internal, -target.pageCount);
    };
    std::sort(index.failing.begin(), index.failing.end(), [&](const FailingTarget& a, const FailingTarget& b) {
        const auto rankA = rank(a);
        const auto rankB = rank(b);
        return rankA != rankB ? rankA < rankB : urls[a.target].url < urls[b.target].url;
    });
    return read;
}
