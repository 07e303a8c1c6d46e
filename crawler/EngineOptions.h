#pragma once

#include "web/FetchLimits.h"

#include <QString>
#include <QStringList>

#include <optional>

// The engine's exit statuses. 0 means the crawl completed; every other value says why it did not.
enum class ExitStatus : int {
    Completed = 0,
    UsageError = 1,      // the command line was not understood
    ProjectError = 2,    // the project file is missing, unreadable or holds a setting that cannot be used
    FileError = 3,       // the lock file, the log or a report could not be written
    CrawlFailed = 4,     // the start page could not be fetched
    Interrupted = 5,     // SIGINT or SIGTERM arrived before the crawl completed
    BrokenLinks = 6,     // the crawl completed and found broken internal links (asked for with --fail-on-broken)
    Busy = 7,            // another engine is at work in the folder; nothing was touched
};

struct EngineOptions
{
    QString projectFile;
    FetchLimits limits;
    bool checkFragments = true; // a link's #fragment is checked against the ids and anchor names of the page
    bool quiet = false;         // log lines are not echoed on standard output
    QString junitFile;          // where to write the checked links as JUnit XML, relative to the working folder
    bool failOnBroken = false;  // end with ExitStatus::BrokenLinks when an internal link is broken
};

// What the command line asks for: a crawl, the help text, the version, or nothing usable.
struct CommandLine
{
    enum class Action { Crawl, Help, Version, Error };
    Action action = Action::Error;
    EngineOptions options;
    QString error; // set for Action::Error
};

CommandLine parseCommandLine(const QStringList& arguments);

QString engineHelpText(const QString& programName);
QString engineVersionText();
