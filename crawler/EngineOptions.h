#pragma once

#include "contract/CrawlSettings.h"
#include "crawl/SiteChecks.h"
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
    NotResumable = 8,
};
constexpr ExitStatus LastExitStatus = ExitStatus::NotResumable;

// What an exit status means, as --help says it.
QString exitStatusMeaning(ExitStatus status);

struct EngineOptions
{
    QString projectFile;
    // The crawl settings given on the command line; they override the project's settings file.
    EngineContract::CrawlSettings givenSettings;
    // What the crawl settings make of the fetcher's limits and the checks (applyCrawlSettings()).
    FetchLimits limits;
    bool checkFragments = true;    // a link's #fragment is checked against the ids and anchor names of the page
    int maxCacheAgeHours = 24;     // how long a good external answer is reused by later runs; 0 for never
    bool rememberInternal = false; // internal links that are only checked are remembered as well
    // Which pages are read again once a browser has run their scripts.
    EngineContract::RenderJavaScript renderJavaScript = EngineContract::RenderJavaScript::Never;
    SiteChecks siteChecks;     // what the crawl checks beyond the links
    int renderPagesAtOnce = 2; // pages the browser renders at once; -1 when --render-pages was not understood
    bool quiet = false;        // log lines are not echoed on standard output
    QString junitFile;         // where to write the checked links as JUnit XML, relative to the working folder
    QString caCertificateFile; // the certificate authorities to check HTTPS servers against; the system's when empty
    // What lets the crawl in to a site behind a login (web/SiteAccess): an access file, request headers
    // for the Start URL's server, and a Netscape cookies.txt file for it.
    QString accessFile;
    QStringList headers;
    QString cookiesFile;
    bool accessFromStdin = false; // the same as an access file, read from standard input (as Kestrow sends it)
    bool failOnBroken = false;    // end with ExitStatus::BrokenLinks when an internal link is broken
    bool resume = false;          // go on from the project's checkpoint, or end with ExitStatus::NotResumable
    // How often the crawl's checkpoint is written while it runs; -1 when --checkpoint-every was not understood.
    int checkpointIntervalMs = MaxCheckpointIntervalMs;

    static constexpr int MinCheckpointIntervalMs = 50;
    static constexpr int MaxCheckpointIntervalMs = 10'000;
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

// Parses the arguments; the options' limits and checks are then those of the defaults and the crawl
// settings given.
CommandLine parseCommandLine(const QStringList& arguments);

// Sets the limits and checks of options from settings, a value for every crawl setting.
void applyCrawlSettings(const EngineContract::CrawlSettings& settings, EngineOptions& options);

QString engineHelpText(const QString& programName);
QString engineVersionText();
