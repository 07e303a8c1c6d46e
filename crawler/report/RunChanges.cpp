#include "RunChanges.h"

#include "report/LinkIndex.h"
#include "report/Report.h"

#include <algorithm>

namespace {

bool isBroken(const ReportInput& input, UrlId id)
{
    return input.isChecked(id) && verdictOf(input.outcomes[id].category) == LinkVerdict::Broken;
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
        if (isBroken(input, target.target) && !lastRun->broken.contains((*input.urls)[target.target].url))
            changes.newlyBroken.insert(target.target);
    }
    for (auto it = lastRun->broken.cbegin(); it != lastRun->broken.cend(); ++it) {
        const UrlId id = input.urls->find(it.key());
        if (id == NoUrl || !index.isLinked(id))
            changes.fixed.push_back({it.key(), it.value(), NoUrl});
        else if (input.isChecked(id) && verdictOf(input.outcomes[id].category) == LinkVerdict::Verified)
            changes.fixed.push_back({it.key(), it.value(), id});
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
        if (!isBroken(input, target.target))
            continue;
        const LinkOutcome& outcome = input.outcomes[target.target];
        record.addBroken((*input.urls)[target.target].url, {categoryName(outcome.category), outcome.detail});
    }
    return record;
}
