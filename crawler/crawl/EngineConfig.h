#pragma once

#include "settings/ProjectSettings.h"
#include "web/CrawlUrl.h"

#include <QString>

// Everything a crawl is configured by: the project's settings and the engine lines of its project file.
struct EngineConfig
{
    ProjectSettings project;
    QString outputDir;    // the report folder, relative to the working folder
    QString logFileDir;   // the folder of the logs
    QString infoStoreDir; // the engine's own working store
    bool verbose = false;
    bool createLogFile = true;
    bool saveFrameSets = false;

    QString userAgent() const { return project.UserAgent.selectedText(); }
    // Whether the project checks the links to an internal, or an external, URL.
    bool checksLinksTo(bool internal) const
    {
        return internal ? project.CheckSiteInternalLinks : project.CheckSiteExternalLinks;
    }
    // How the project compares URLs: with or without query strings, paths case-sensitive or not.
    UrlRules urlRules() const { return {project.UseURLQueryStrings, project.CaseSensitiveServer}; }
};

// The project file's text read into a config. Engine lines missing from the file take the values that
// the job manager writes (Reports/<name>, Logs, InformationStores, verbose, a log, frame sets).
EngineConfig engineConfigFromText(QStringView projectFileText);

// Why a folder value from a project file cannot be used, or empty when it can. A folder must be a
// relative path that stays inside the working folder: absolute paths, drive letters, UNC paths and
// ".." steps that climb out are refused, with "\" counted as a separator as on Windows.
QString folderValueProblem(const QString& key, const QString& value);

// The problems of a config that stop a crawl before it starts, one sentence each; empty when none.
QStringList engineConfigProblems(const EngineConfig& config);
