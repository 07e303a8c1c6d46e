#include "EngineOptions.h"

#include <algorithm>
#include <functional>

#include "contract/EngineContract.h"
#include "settings/ProductIdentity.h"

using namespace Qt::StringLiterals;

namespace {

struct IntegerOption
{
    QString name;
    qint64 minimum;
    qint64 maximum;
    std::function<void(EngineOptions&, qint64)> apply;
};

QList<IntegerOption> integerOptions()
{
    return {
        {u"--connect-timeout"_s, 1, 600, [](EngineOptions& o, qint64 v) { o.limits.connectTimeoutSeconds = int(v); }},
        {u"--timeout"_s, 1, 3600, [](EngineOptions& o, qint64 v) { o.limits.transferTimeoutSeconds = int(v); }},
        {u"--connections-per-host"_s, 1, 32, [](EngineOptions& o, qint64 v) { o.limits.connectionsPerHost = int(v); }},
        {u"--connections"_s, 1, 256, [](EngineOptions& o, qint64 v) { o.limits.totalConnections = int(v); }},
        {u"--max-body-kib"_s, 1, 1024 * 1024, [](EngineOptions& o, qint64 v) { o.limits.maxBodyBytes = v * 1024; }},
        {u"--max-retry-after"_s, 0, 3600, [](EngineOptions& o, qint64 v) { o.limits.maxRetryAfterSeconds = int(v); }},
    };
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    const auto fail = [&result](const QString& error) {
        result.action = CommandLine::Action::Error;
        result.error = error;
        return result;
    };
    bool haveProject = false;
    const QList<IntegerOption> numbers = integerOptions();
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
        if (argument == u"--quiet") {
            result.options.quiet = true;
            continue;
        }
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        const auto option = std::find_if(numbers.cbegin(), numbers.cend(),
                                         [&name](const IntegerOption& o) { return o.name == name; });
        if (option == numbers.cend())
            return fail(u"unknown option \""_s + argument + u'"');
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
    const FetchLimits defaults;
    return u"Usage: "_s + programName + u" --c=<project>.ini [options]\n"
           u"\n"
           u"Crawls the site that a Kestrow project file describes, checks its links and writes a log\n"
           u"and reports. Run it in the application folder: the project file, the lock file KSW.lok,\n"
           u"the log pointer KSW.act and the folders named in the project file are relative to it.\n"
           u"\n"
           u"Options:\n"
           u"  --c=<file>                  the project file to crawl (required)\n"
           u"  --connect-timeout=<s>       seconds to wait for a connection (default " +
           QString::number(defaults.connectTimeoutSeconds) +
           u")\n"
           u"  --timeout=<s>               seconds one request may take in all (default " +
           QString::number(defaults.transferTimeoutSeconds) +
           u")\n"
           u"  --connections-per-host=<n>  parallel connections to one host (default " +
           QString::number(defaults.connectionsPerHost) +
           u")\n"
           u"  --connections=<n>           parallel connections in all (default " +
           QString::number(defaults.totalConnections) +
           u")\n"
           u"  --max-body-kib=<n>          largest body read of one page, in KiB (default " +
           QString::number(defaults.maxBodyBytes / 1024) +
           u")\n"
           u"  --max-retry-after=<s>       longest Retry-After waited for before retrying a 429 (default " +
           QString::number(defaults.maxRetryAfterSeconds) +
           u")\n"
           u"  --quiet                     do not echo the log on standard output\n"
           u"  --help                      show this text and exit\n"
           u"  --version                   show the version and exit\n"
           u"\n"
           u"Exit status:\n"
           u"  0  the crawl completed; the log holds its summary sentence\n"
           u"  1  the command line was not understood\n"
           u"  2  the project file is missing, unreadable or holds a setting that cannot be used\n"
           u"  3  the lock file, the log or a report could not be written\n"
           u"  4  the start page could not be fetched\n"
           u"  5  interrupted by SIGINT or SIGTERM\n";
}

QString engineVersionText()
{
    const ProductIdentity identity = productIdentity();
    return identity.ProductCode + u" (" + identity.AppTitle + u" crawl engine) " + identity.AppVersion + u'\n';
}
