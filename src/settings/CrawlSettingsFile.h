#pragma once

#include "contract/CrawlSettings.h"
#include "platform/IoError.h"
#include "settings/ProductIdentity.h"
#include "settings/ProjectSettings.h"

#include <QString>

// A project's crawl settings file (contract/CrawlSettings.h) beside its project file, read and saved
// together with it.

// What loading a project's crawl settings found: the settings (the defaults when the project has no
// settings file), or why its file cannot be used, naming the file and the line, with the defaults.
struct CrawlSettingsLoad
{
    EngineContract::CrawlSettings settings;
    IoStatus problem;
};
CrawlSettingsLoad loadCrawlSettings(const QString& projectFilePath);

// Saves a project: <ProjectName>.ini in workFolder and its crawl settings beside it, or neither. A
// project whose crawl settings are all defaults has no settings file (an old one is removed). When the
// project file cannot be written after its settings were, the old settings are put back, so the
// project and its settings never disagree; the failure is returned with its path and reason.
IoStatus saveProjectFiles(const QString& workFolder, const ProjectSettings& settings,
                          const EngineContract::CrawlSettings& crawlSettings, const ProductIdentity& identity);
