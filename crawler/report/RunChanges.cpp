#include "RunChanges.h"

#include "report/LinkIndex.h"
#include "report/Report.h"
#include "web/PageAnchors.h"
#include "web/ShownUrl.h"

#include <QHash>

#include <algorithm>

namespace {

bool isBroken(const FailingTarget& target)
{
    return verdictOf(target.outcome.category) == LinkVerdict::Broken;
}

bool isVerified(const ReportInput& input, UrlId id)
{
    return input.isChecked(id) && verdictOf(input.outcomes[id].category) == LinkVerdict::Verified;
}

// The URLs of the crawl by the form a record keeps them in (failingTargetKey), where that is not the
// URL itself: those with a password, which a record keeps masked.
class RecordedUrls
{
public:
    explicit RecordedUrls(const UrlTable& urls) : m_urls(urls)
    {
        for (UrlId id = 0; id < urls.size(); ++id) {
            const QByteArray& url = urls[id].url;
            if (QByteArray shown = shownUrl(url); shown != url)
                m_masked.insert(std::move(shown), id);
        }
    }

    UrlId find(const QByteArray& recorded) const
    {
        const UrlId id = m_urls.find(recorded);
        return id != NoUrl ? id : m_masked.value(recorded, NoUrl);
    }

private:
    const UrlTable& m_urls;
    QHash<QByteArray, UrlId> m_masked;
};

// A link broken in the last run that is now fixed: its target, or NoUrl when no crawled page links to
// it any more; no value when it is not fixed, or cannot be told.
std::optional<UrlId> fixedNow(const ReportInput& input, const LinkIndex& index, const RecordedUrls& urls,
                              const QByteArray& key)
{
    const qsizetype hash = key.indexOf('#');
    if (hash < 0) {
        const UrlId id = urls.find(key);
        if (id == NoUrl || !index.isLinked(id))
            return NoUrl;
        return isVerified(input, id) ? std::optional<UrlId>(id) : std::nullopt;
    }
    if (!input.fragmentsChecked || !input.stores)
        return std::nullopt;
    const UrlId id = urls.find(key.left(hash));
    const std::optional<quint32> anchor = fragmentAnchorHash(key.mid(hash + 1));
    if (id == NoUrl || !anchor || !input.stores->fragments.hasLink(id, *anchor))
        return NoUrl;
    return isVerified(input, id) && !input.isMissingAnchor(id, *anchor) ? std::optional<UrlId>(id) : std::nullopt;
}

} // namespace

RunChanges compareWithLastRun(const ReportInput& input, const LinkIndex& index, const RunRecord* lastRun)
{
    RunChanges changes;
    if (!lastRun)
        return changes;
    changes.compared = true;
    changes.lastRunAt = lastRun->finishedAt;
    changes.lastRunComplete = lastRun->complete;
    for (const FailingTarget& target : index.failing) {
        const QByteArray key = failingTargetKey(*input.urls, target);
        if (isBroken(target) && !lastRun->broken.contains(key))
            changes.newlyBroken.insert(key);
    }
    const RecordedUrls urls(*input.urls);
    for (auto it = lastRun->broken.cbegin(); it != lastRun->broken.cend(); ++it) {
        if (const std::optional<UrlId> now = fixedNow(input, index, urls, it.key()))
            changes.fixed.push_back({it.key(), it.value(), *now});
    }
    std::sort(changes.fixed.begin(), changes.fixed.end(),
              [](const RunChanges::Fixed& a, const RunChanges::Fixed& b) { return a.url < b.url; });
    return changes;
}

RunRecord recordOfRun(const ReportInput& input, const LinkIndex& index, const QDateTime& finishedAt)
{
    RunRecord record;
    record.finishedAt = finishedAt;
    for (const FailingTarget& target : index.failing) {
        if (isBroken(target))
            record.addBroken(failingTargetKey(*input.urls, target),
                             {categoryName(target.outcome.category), target.outcome.detail});
    }
    return record;
}
