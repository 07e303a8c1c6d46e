#include "EngineOptions.h"

#include "contract/EngineContract.h"
#include "settings/ProductIdentity.h"
#include "web/RobotsTxt.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The engine's options beyond the project file: what parses them and what --help says of them come
// from this one table. A switch takes no value and is applied with 1.
struct OptionRow
{
    QString name;
    QString valueName; // as --help shows it: "<s>", "<n>"; empty for a switch
    qint64 minimum;
    qint64 maximum;
    QString meaning;
    qint64 (*current)(const EngineOptions&); // the default shown by --help; none for a switch
    void (*apply)(EngineOptions&, qint64);

    bool isSwitch() const { return valueName.isEmpty(); }
};

const QList<OptionRow>& optionRows()
{
    static const QList<OptionRow> options = {
        {u"--connect-timeout"_s, u"<s>"_s, 1, 600, u"seconds to wait for a connection"_s,
         [](const EngineOptions& o) { return qint64(o.limits.connectTimeoutSeconds); },
         [](EngineOptions& o, qint64 v) { o.limits.connectTimeoutSeconds = int(v); }},
        {u"--timeout"_s, u"<s>"_s, 1, 3600, u"seconds one request may take in all"_s,
         [](const EngineOptions& o) { return qint64(o.limits.transferTimeoutSeconds); },
         [](EngineOptions& o, qint64 v) { o.limits.transferTimeoutSeconds = int(v); }},
        {u"--connections-per-host"_s, u"<n>"_s, 1, 64,
         u"requests in flight to one host at most; it starts at 4 and grows while answers keep their speed"_s,
         [](const EngineOptions& o) { return qint64(o.limits.connectionsPerHost); },
         [](EngineOptions& o, qint64 v) { o.limits.connectionsPerHost = int(v); }},
        {u"--connections"_s, u"<n>"_s, 1, 256, u"requests in flight in all"_s,
         [](const EngineOptions& o) { return qint64(o.limits.totalConnections); },
         [](EngineOptions& o, qint64 v) { o.limits.totalConnections = int(v); }},
        {u"--max-body-kib"_s, u"<n>"_s, 1, 1024 * 1024, u"largest body read of one page, in KiB"_s,
         [](const EngineOptions& o) { return o.limits.maxBodyBytes / 1024; },
         [](EngineOptions& o, qint64 v) { o.limits.maxBodyBytes = v * 1024; }},
        {u"--max-retry-after"_s, u"<s>"_s, 0, 3600,
         u"longest wait for a host that answered 429 or 503 (Retry-After, or backoff) before a retry"_s,
         [](const EngineOptions& o) { return qint64(o.limits.maxRetryAfterSeconds); },
         [](EngineOptions& o, qint64 v) { o.limits.maxRetryAfterSeconds = int(v); }},
        {u"--host-delay"_s, u"<ms>"_s, 0, 60'000,
         u"least time between an answer from a host and the next request to it, one request at a time; "
         u"a longer robots.txt Crawl-delay counts instead, up to "_s +
             QString::number(RobotsTxt::MaxCrawlDelayMs / 1000) + u" s",
         [](const EngineOptions& o) { return qint64(o.limits.hostDelayMs); },
         [](EngineOptions& o, qint64 v) { o.limits.hostDelayMs = int(v); }},
        // clang-format off
        {u"--no-fragment-check"_s, {}, 1, 1,
         u"do not check a link's #fragment against the ids and anchor names of the page"_s,
         nullptr, [](EngineOptions& o, qint64) { o.checkFragments = false; }},
        {u"--fail-on-broken"_s, {}, 1, 1,
         u"end with exit status "_s + QString::number(int(ExitStatus::BrokenLinks)) +
             u" when an internal link is broken",
         nullptr, [](EngineOptions& o, qint64) { o.failOnBroken = true; }},
        {u"--quiet"_s, {}, 1, 1, u"do not echo the log on standard output"_s,
         nullptr, [](EngineOptions& o, qint64) { o.quiet = true; }},
        // clang-format on
    };
    return options;
}

// The engine's options that take a text, such as a file name; parsing and --help come from this table too.
struct TextOption
{
    QString name;
    QString valueName; // as --help shows it: "<file>"
    QString meaning;
    void (*apply)(EngineOptions&, const QString&);
};

const QList<TextOption>& textOptions()
{
    static const QList<TextOption> options = {
        {u"--junit"_s, u"<file>"_s,
         u"write the checked links to <file> as JUnit XML: a test case a target, failing when broken"_s,
         [](EngineOptions& o, const QString& v) { o.junitFile = v; }},
        {u"--ca-certificate"_s, u"<file>"_s,
         u"check HTTPS servers against the certificate authorities in <file> (PEM) instead of the system's"_s,
         [](EngineOptions& o, const QString& v) { o.caCertificateFile = v; }},
    };
    return options;
}

// One line of the options' list in --help: the option and its value, then what it does.
QString helpLine(const QString& option, const QString& meaning)
{
    constexpr qsizetype OptionColumn = 28;
    return u"  "_s + option.leftJustified(OptionColumn) + meaning + u'\n';
}

} // namespace

QString exitStatusMeaning(ExitStatus status)
{
    switch (status) {
    case ExitStatus::Completed:
        return u"the crawl completed; the log holds its summary sentence"_s;
    case ExitStatus::UsageError:
        return u"the command line was not understood"_s;
    case ExitStatus::ProjectError:
        return u"the project file is missing, unreadable or holds a setting that cannot be used"_s;
    case ExitStatus::FileError:
        return u"the lock file, the log or a report could not be written"_s;
    case ExitStatus::CrawlFailed:
        return u"the start page could not be fetched"_s;
    case ExitStatus::Interrupted:
        return u"stopped by SIGINT or SIGTERM; the reports of what was crawled are written, marked as unfinished"_s;
    case ExitStatus::BrokenLinks:
        return u"the crawl completed and found broken internal links (only with --fail-on-broken)"_s;
    case ExitStatus::Busy:
        return u"another engine is at work in this folder (one runs at a time); nothing was touched"_s;
    }
    return {};
}

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    const auto fail = [&result](const QString& error) {
        result.action = CommandLine::Action::Error;
        result.error = error;
        return result;
    };
    bool haveProject = false;
    const QList<OptionRow>& rows = optionRows();
    for (const QString& argument : arguments) {
        if (argument == u"--help" || argument == u"-h")
            return {CommandLine::Action::Help, {}, {}};
        if (argument == u"--version" || argument == u"-v")
            return {CommandLine::Action::Version, {}, {}};
        if (argument.startsWith(EngineContract::configOptionPrefix())) {
            result.options.projectFile = argument.mid(EngineContract::configOptionPrefix().size());
            if (result.options.projectFile.size() >= 2 && result.options.projectFile.startsWith(u'"') &&
                result.options.projectFile.endsWith(u'"'))
                result.options.projectFile = result.options.projectFile.mid(1, result.options.projectFile.size() - 2);
            haveProject = true;
            continue;
        }
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        const auto text = std::find_if(textOptions().cbegin(), textOptions().cend(),
                                       [&name](const TextOption& o) { return o.name == name; });
        if (text != textOptions().cend()) {
            const QString value = equals < 0 ? QString() : argument.mid(equals + 1);
            if (value.isEmpty())
                return fail(name + u" needs a value: "_s + name + u'=' + text->valueName);
            text->apply(result.options, value);
            continue;
        }
        const auto option =
            std::find_if(rows.cbegin(), rows.cend(), [&name](const OptionRow& o) { return o.name == name; });
        if (option == rows.cend())
            return fail(u"unknown option \""_s + argument + u'"');
        if (option->isSwitch()) {
            if (equals >= 0)
                return fail(name + u" takes no value"_s);
            option->apply(result.options, 1);
            continue;
        }
        bool ok = false;
        const qint64 value = equals < 0 ? 0 : argument.mid(equals + 1).toLongLong(&ok);
        if (!ok || value < option->minimum || value > option->maximum)
            return fail(name + u" takes a whole number from "_s + QString::number(option->minimum) + u" to " +
                        QString::number(option->maximum));
        option->apply(result.options, value);
    }
    if (!haveProject || result.options.projectFile.isEmpty())
        return fail(u"no project file given: use --c=<project>.ini"_s);
    result.action = CommandLine::Action::Crawl;
    return result;
}

QString engineHelpText(const QString& programName)
{
    const EngineOptions defaults;
    QString options =
        helpLine(EngineContract::configOptionPrefix() + u"<file>", u"the project file to crawl (required)"_s);
    for (const OptionRow& option : optionRows()) {
        if (option.isSwitch())
            options += helpLine(option.name, option.meaning);
        else
            options += helpLine(option.name + u'=' + option.valueName,
                                option.meaning + u" (default " + QString::number(option.current(defaults)) + u')');
    }
    for (const TextOption& option : textOptions())
        options += helpLine(option.name + u'=' + option.valueName, option.meaning);
    options +=
        helpLine(u"--help"_s, u"show this text and exit"_s) + helpLine(u"--version"_s, u"show the version and exit"_s);
    QString statuses;
    for (int status = 0; status <= int(LastExitStatus); ++status)
        statuses += u"  "_s + QString::number(status) + u"  " + exitStatusMeaning(ExitStatus(status)) + u'\n';
    return u"Usage: "_s + programName +
           u" --c=<project>.ini [options]\n"
           u"\n"
           u"Crawls the site that a Kestrow project file describes, checks its links and writes a log\n"
           u"and reports. Run it in the work folder (the application folder of a portable copy): the\n"
           u"project file, the lock file KSW.lok, the log pointer KSW.act and the folders named in the\n"
           u"project file are relative to it.\n"
           u"\n"
           u"Options:\n" +
           options +
           u"\n"
           u"Exit status:\n" +
           statuses +
           u"\n"
           u"Beside the log, each completed run leaves in the report folder default.htm, links.csv,\n"
           u"links.json and sitemap.xml, and in the project's information store the broken links it\n"
           u"found, against which the next run's report marks links newly broken and fixed.\n";
}

QString engineVersionText()
{
    const ProductIdentity identity = productIdentity();
    return identity.ProductCode + u" (" + identity.AppTitle + u" crawl engine) " + identity.AppVersion + u'\n';
}
