#pragma once

#include "contract/RunProgress.h"

#include <QString>

#include <optional>

// The lines the main window's status area shows for a run: how it goes, and how it ended.

// "Crawling: 120 pages, 950 links checked, 2 broken, 310 waiting; 0:08 elapsed, 14.1 pages a second"
QString runProgressText(const EngineContract::RunProgress& progress);

// How the job manager saw a run end.
enum class RunEnd
{
    LockRemoved, // the engine removed its lock file: it left by its own way out
    Abandoned,   // the engine died and left its lock file behind
    Forced,      // the engine was asked to stop, did not in time, and was ended
};

// One line on how a run ended, from the end of its log and its last progress snapshot (only the
// snapshot of this run's engine): "Crawl completed in 35 seconds: 526 pages, 1 broken link", or
// "The crawl did not complete: " and the reason the engine gave, or what the job manager saw.
QString runEndText(const QString& logTail, const std::optional<EngineContract::RunProgress>& last, RunEnd end);
