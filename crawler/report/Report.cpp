#include "Report.h"

#include "report/LocalCopy.h"
#include "report/ReportText.h"
#include "report/StagedReportFolder.h"
#include "web/PageAnchors.h"
#include "web/ShownUrl.h"

#include "platform/FileTree.h"

#include <QDir>

#include <algorithm>
#include <future>

using namespace Qt::StringLiterals;

qint64 ReportInput::checkedTotal() const
{
    qint64 total = 0;
    for (int c = int(LinkCategory::Ok); c < LinkCategoryCount; ++c)
        total += counts[size_t(c)];
    return total;
}

qint64 ReportInput::brokenTotal() const
{
    qint64 total = 0;
    for (int c = int(LinkCategory::Ok); c < LinkCategoryCount; ++c) {
        if (verdictOf(LinkCategory(c)) == LinkVerdict::Broken)
            total += counts[size_t(c)];
    }
    return total;
}

bool ReportInput::isChecked(UrlId id) const
{
    return checked[id];
}

QString ReportInput::tocTitle(UrlId id) const
{
    const UrlRecord& record = (*urls)[id];
    QString title = record.title;
    const QString& prefix = config->project.TOCPrefix;
    if (!prefix.isEmpty() && title.startsWith(prefix) && title.size() > prefix.size())
        title = title.mid(prefix.size()).trimmed();
    return title.isEmpty() ? QString::fromLatin1(shownUrl(record.url)) : title;
}

QString ReportInput::copyPath(UrlId id) const
{
    const UrlRecord& record = (*urls)[id];
    return copiesMade && record.copy != CopyType::None ? localCopyPath(id, record.url, record.copy) : QString();
}

QString ReportInput::copyPathOf(const QUrl& url) const
{
    if (!copiesMade)
        return {};
    const UrlId id = urls->find(url.toEncoded(QUrl::FullyEncoded));
    if (id == NoUrl)
        return {};
    const UrlId final = outcomes[id].finalUrl;
    return final == NoUrl ? QString() : copyPath(final);
}

bool ReportInput::isMissingAnchor(UrlId target, quint32 fragmentHash) const
{
    return std::binary_search(missingAnchors.cbegin(), missingAnchors.cend(),
                              FragmentChecks::key(target, fragmentHash));
}

IoStatus ReportInput::forEachLink(const std::function<bool(const LinkOccurrence&)>& visit) const
{
    if (missingAnchors.empty())
        return stores->links.forEach(visit);
    if (missingAnchorLinksFailure)
        return missingAnchorLinksFailure;
    // Both stores hold the links of a page together, pages in the same order, and a page with links to
    // fragments has links in the first store too: a page's links to missing anchors follow its others.
    LinkStore::Reader missing(stores->missingAnchorLinks);
    const LinkOccurrence* pending = missing.next();
    bool going = true;
    const auto missingOn = [&](UrlId page) {
        while (going && pending && pending->source == page) {
            going = visit(*pending);
            pending = missing.next();
        }
    };
    UrlId page = NoUrl;
    const IoStatus read = stores->links.forEach([&](const LinkOccurrence& link) {
        if (link.source != page) {
            missingOn(page);
            page = link.source;
        }
        going = going && visit(link);
        return going;
    });
    missingOn(page);
    while (going && pending) { // none are left unless a page's links were not kept together
        going = visit(*pending);
        pending = missing.next();
    }
    return read ? read : missing.failure();
}

LinkOutcome ReportInput::outcomeOf(const LinkOccurrence& link) const
{
    const LinkOutcome& target = outcomes[link.target];
    if (link.fragment.isEmpty() || missingAnchors.empty())
        return target;
    const std::optional<quint32> hash = fragmentAnchorHash(link.fragment);
    if (!hash || !isMissingAnchor(link.target, *hash))
        return target;
    const QString page = QString::fromLatin1(shownUrl((*urls)[target.finalUrl].url));
    return {LinkCategory::MissingAnchor, target.finalUrl,
            u"no id or anchor name \""_s + QString::fromUtf8(QByteArray::fromPercentEncoding(link.fragment)) +
                u"\" on " + page};
}

QString ReportInput::targetText(const LinkOccurrence& link) const
{
    const QString url = QString::fromLatin1(shownUrl((*urls)[link.target].url));
    return link.fragment.isEmpty() ? url : url + u'#' + QString::fromUtf8(link.fragment);
}

QString FragmentsNotChecked::text() const
{
    return QString::number(count) + u' ' + what + u" not checked: " + why;
}

namespace {

// What the bounds of the fragment checks left out; cuts counts the fragments not judged on pages
// whose anchors are not all known, by FragmentChecks::Cut.
std::vector<FragmentsNotChecked> fragmentsNotChecked(const FragmentChecks& fragments,
                                                     const std::array<qint64, FragmentChecks::CutCount>& cuts)
{
    using Cut = FragmentChecks::Cut;
    std::vector<FragmentsNotChecked> notes;
    const auto note = [&notes](qint64 count, const QString& one, const QString& many, const QString& why) {
        if (count > 0)
            notes.push_back({count, count == 1 ? one : many, why});
    };
    const qint64 pages = fragments.pagesPastPageBound();
    const QString onPages = u" on "_s + QString::number(pages) + (pages == 1 ? u" page" : u" pages");
    note(fragments.linksPastPageBound(), u"link to a #fragment"_s + onPages, u"links to a #fragment"_s + onPages,
         u"a page has only its first "_s + QString::number(MaxPageFragmentLinks) + u" checked");
    note(fragments.linksPastBound(), u"link to a #fragment"_s, u"links to a #fragment"_s,
         u"a crawl checks at most "_s + QString::number(FragmentChecks::MaxLinks) + u" distinct ones");
    note(cuts[size_t(Cut::PageAnchors)], u"#fragment named on a page with too many anchors"_s,
         u"#fragments named on pages with too many anchors"_s,
         u"a page has only its first "_s + QString::number(MaxPageAnchors) + u" ids and anchor names kept");
    note(cuts[size_t(Cut::PageBody)], u"#fragment named on a page cut short"_s,
         u"#fragments named on pages cut short"_s, u"a page is read only up to the body size limit"_s);
    note(cuts[size_t(Cut::AllAnchors)], u"#fragment named on a page read late"_s,
         u"#fragments named on pages read late"_s,
         u"a crawl keeps at most "_s + QString::number(FragmentChecks::MaxAnchors) + u" ids and anchor names in all");
    return notes;
}

} // namespace

ReportInput makeReportInput(const EngineConfig& config, const UrlTable& urls, CrawlStores& stores, UrlId start)
{
    ReportInput input;
    input.config = &config;
    input.urls = &urls;
    input.stores = &stores;
    input.start = start;
    input.outcomes.reserve(urls.size());
    for (UrlId id = 0; id < urls.size(); ++id)
        input.outcomes.push_back(resolveOutcome(urls, id));
    // Whether a URL is checked is asked for every link of every pass over the store: worked out once.
    input.checked.resize(urls.size());
    for (UrlId id = 0; id < urls.size(); ++id) {
        input.checked[id] =
            input.outcomes[id].category != LinkCategory::Unchecked && config.checksLinksTo(urls[id].internal);
        if (input.checked[id])
            ++input.counts[size_t(input.outcomes[id].category)];
    }
    // A fragment is judged on the page where the target's redirects end, when that answered well.
    std::array<qint64, FragmentChecks::CutCount> cuts{}; // fragments not judged, by FragmentChecks::Cut
    stores.fragments.forEachLink([&input, &stores, &cuts](UrlId target, quint32 hash) {
        const LinkOutcome& outcome = input.outcomes[target];
        if (!input.isChecked(target) || verdictOf(outcome.category) != LinkVerdict::Verified)
            return;
        switch (stores.fragments.find(outcome.finalUrl, hash)) {
        case FragmentChecks::Anchor::Missing:
            input.missingAnchors.push_back(FragmentChecks::key(target, hash));
            break;
        case FragmentChecks::Anchor::Unknown:
            ++cuts[size_t(stores.fragments.cutOf(outcome.finalUrl))];
            break;
        case FragmentChecks::Anchor::Found:
            break;
        }
    });
    std::sort(input.missingAnchors.begin(), input.missingAnchors.end());
    input.fragmentsNotChecked = fragmentsNotChecked(stores.fragments, cuts);
    input.counts[size_t(LinkCategory::MissingAnchor)] = qint64(input.missingAnchors.size());
    // The links to those, once, for the reports' passes over the links.
    if (!input.missingAnchors.empty()) {
        input.missingAnchorLinksFailure = stores.fragmentLinks.forEach([&input, &stores](const LinkOccurrence& link) {
            const std::optional<quint32> hash = fragmentAnchorHash(link.fragment);
            if (hash && input.isMissingAnchor(link.target, *hash))
                stores.missingAnchorLinks.add(link);
            return true;
        });
        stores.missingAnchorLinks.flush();
        if (!input.missingAnchorLinksFailure)
            input.missingAnchorLinksFailure = stores.missingAnchorLinks.failure();
    }
    return input;
}

std::vector<std::unique_ptr<ReportWriter>> reportWriters(const EngineConfig& config, bool completed)
{
    // The HTML Help report first: the search index links to its copies. The main page last: it says
    // what all the others made. A crawl that did not complete gets the reports of its links only: a
    // help file, a search page or a sitemap of part of a site would pass for the whole, and a stopped
    // engine should leave soon.
    std::vector<std::unique_ptr<ReportWriter>> writers;
    if (config.project.HTMLHelpOutput && completed)
        writers.push_back(makeHtmlHelpReport());
    if (config.project.CreateJavaScriptSearchFacility && completed)
        writers.push_back(makeSearchReport());
    writers.push_back(makeLinkListReport());
    writers.push_back(makeLinkJsonReport());
    if (completed)
        writers.push_back(makeSitemapReport());
    writers.push_back(makeMainPageReport());
    return writers;
}

QString ReportInput::shownPath(const QString& path) const
{
    if (stagingFolder.isEmpty() || !(path == stagingFolder || path.startsWith(stagingFolder + u'/')))
        return path;
    return reportFolder + path.mid(stagingFolder.size());
}

IoStatus writeReports(const QString& folder, ReportInput& input)
{
    if (!QDir().mkpath(folder))
        return IoError{folder, u"the report folder cannot be created"_s};
    if (IoStatus status = buildLinkIndex(input, input.index))
        return status;
    input.changes = compareWithLastRun(input, input.index, input.lastRun ? &*input.lastRun : nullptr);
    StagedReportFolder staged(folder);
    if (IoStatus status = staged.begin())
        return status;
    input.reportFolder = folder;
    input.stagingFolder = staged.stagingFolder();
    // The link lists are most of the reports' work, and once the crawl is done the other cores are idle.
    const std::vector<std::unique_ptr<ReportWriter>> writers =
        reportWriters(*input.config, input.unfinishedBecause.isEmpty());
    std::vector<std::future<IoStatus>> beside;
    IoStatus failure;
    for (const auto& writer : writers) {
        const QString path = input.stagingFolder + u'/' + writer->fileName(*input.config);
        if (writer->onlyReads())
            beside.push_back(
                std::async(std::launch::async, [&writer, path, &input] { return writer->write(path, input); }));
        else if ((failure = writer->write(path, input)))
            break;
    }
    for (std::future<IoStatus>& written : beside) {
        IoStatus status = written.get();
        if (!failure)
            failure = std::move(status);
    }
    if (failure) {
        removeTree(input.stagingFolder); // the last run's reports stay as they were
        return failure;
    }
    for (const QString& name : std::as_const(input.removeWithReports))
        staged.removeOnCommit(name);
    return staged.commit(input.copiesMade);
}

qint64 brokenInternalTargets(const ReportInput& input)
{
    qint64 count = 0;
    for (const FailingTarget& target : input.index.failing) {
        if ((*input.urls)[target.target].internal && verdictOf(target.outcome.category) == LinkVerdict::Broken)
            ++count;
    }
    return count;
}
