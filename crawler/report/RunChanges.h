#pragma once

#include "crawl/RunRecord.h"
#include "crawl/UrlTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>

#include <vector>

struct LinkIndex;
struct ReportInput;

// What changed since the project's last run: links broken now that were not then, and links broken
// then that work now or are no longer linked. Broken means the verdict Broken (web/LinkCategory);
// a link that could not be verified this time is neither new nor fixed. A missing anchor counts as a
// link of its own, unless this crawl did not look for anchors.
struct RunChanges
{
    struct Fixed
    {
        QByteArray url;
        RecordedOutcome then;
        UrlId now = NoUrl; // NoUrl when no crawled page links to it any more
    };

    bool compared = false; // a record of the last run was there to compare with
    QDateTime lastRunAt;
    bool lastRunComplete = true;
    QSet<QByteArray> newlyBroken; // failingTargetKey of each
    std::vector<Fixed> fixed;     // by URL
};

RunChanges compareWithLastRun(const ReportInput& input, const LinkIndex& index, const RunRecord* lastRun);

// The record this run leaves for the next: its broken link targets.
RunRecord recordOfRun(const ReportInput& input, const LinkIndex& index, const QDateTime& finishedAt);
