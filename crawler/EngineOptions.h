#pragma once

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
};

// Limits of the fetcher that a user may tune on the command line.
struct FetchLimits
{
    int connectTimeoutSeconds = 15;
    int transferTimeoutSeconds = 60;
    int connectionsPerHost = 4;
    int totalConnections = 16;
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    // The longest Retry-After the engine waits for before one retry of a 429 answer.
    int maxRetryAfterSeconds = 60;
};

struct EngineOptions
{
    QString projectFile;
    FetchLimits limits;
    bool quiet = false; // log lines are not echoed on standard output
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
