#pragma once

#include "web/FetchLimits.h"

#include <QString>
#include <QStringList>

#include <optional>

// The engine's exit statuses. 0 means the crawl completed; every other value says why it did not, in
// the words of exitStatusMeaning(), which --help lists.
enum class ExitStatus : int
{
    Completed = 0,
    UsageError = 1,
    ProjectError = 2,
    FileError = 3,
    CrawlFailed = 4,
    Interrupted = 5,
    BrokenLinks = 6,
    Busy = 7,
};
constexpr ExitStatus LastExitStatus = ExitStatus::Busy;

// What an exit status means, as --help says it.
QString exitStatusMeaning(ExitStatus status);

struct EngineOptions
{
    QString projectFile;
    FetchLimits limits;
    bool checkFragments = true; // a link's #fragment is checked against the ids and anchor names of the page
    bool quiet = false;         // log lines are not echoed on standard output
    QString junitFile;          // where to write the checked links as JUnit XML, relative to the working folder
    QString caCertificateFile;  // the certificate authorities to check HTTPS servers against; the system's when empty
    bool failOnBroken = false;  // end with ExitStatus::BrokenLinks when an internal link is broken
};

// What the command line asks for: a crawl, the help text, the version, or nothing usable.
struct CommandLine
{
    enum class Action
    {
        Crawl,
        Help,
        Version,
        Error
    };
    Action action = Action::Error;
    EngineOptions options;
    QString error; // set for Action::Error
};

CommandLine parseCommandLine(const QStringList& arguments);

QString engineHelpText(const QString& programName);
QString engineVersionText();
