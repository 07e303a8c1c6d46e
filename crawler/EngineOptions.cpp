/*
 * Turns the engine's arguments into a CommandLine that asks for a crawl, the help, the version or
 * an error message, and writes the help and version texts. Each argument is tried in a fixed
 * order: help and version, the project file, text options, switches, then crawl settings. Crawl
 * settings are first collected in givenSettings and reach the plain fields of EngineOptions at the
 * end, through applyCrawlSettings. The tables' functions cannot report an error, so a bad number
 * is stored as -1 and refused after the last argument.
 */
#include "EngineOptions.h"

#include "contract/CrawlCheckpoint.h"
#include "contract/EngineContract.h"
#include "settings/ProductIdentity.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using EngineContract::CrawlSetting;
using EngineContract::CrawlSettingRow;

// The engine's switches; its numbers and yes/no settings are the crawl settings
// (contract/CrawlSettings.h), which the project's settings file may hold too. Parsing and --help come
// from these tables.
struct SwitchRow
{
    QString name;
    QString meaning;
    // A plain function pointer: the lambdas in the table must capture nothing and work on the
    // options they are handed.
    void (*apply)(EngineOptions&);
};

const QList<SwitchRow>& switchRows()
{
    // Built on the first call, so it does not depend on the order in which other files' static
    // objects are set up. Callers take begin and end from separate calls, which works because each
    // call returns the same list. The two "--no-" rows write to givenSettings and not to the final
    // fields, since applyCrawlSettings would overwrite those.
    static const QList<SwitchRow> switches = {
        {u"--no-fragment-check"_s, u"the same as --fragment-check=no"_s,
         [](EngineOptions& o) { o.givenSettings.set(CrawlSetting::FragmentCheck, 0); }},
        {u"--no-sitemaps"_s, u"the same as --sitemaps=no"_s,
         [](EngineOptions& o) { o.givenSettings.set(CrawlSetting::Sitemaps, 0); }},
        {u"--fail-on-broken"_s,
         u"end with exit status "_s + QString::number(int(ExitStatus::BrokenLinks)) +
             u" when an internal link is broken",
         [](EngineOptions& o) { o.failOnBroken = true; }},
        {u"--quiet"_s, u"do not echo the log on standard output"_s, [](EngineOptions& o) { o.quiet = true; }},
        {EngineContract::accessFromStdinOption(), u"read what an access file holds from standard input, to its end"_s,
         [](EngineOptions& o) { o.accessFromStdin = true; }},
        {EngineContract::resumeOption(),
         u"go on from where the project's last crawl was stopped or broken off, when its checkpoint was "
         u"taken under the same project file and crawl settings; else end with exit status "_s +
             QString::number(int(ExitStatus::NotResumable)),
         [](EngineOptions& o) { o.resume = true; }},
    };
    return switches;
}

// The engine's options that take a text, such as a file name; parsing and --help come from this table too.
struct TextOption
{
    QString name;
    QString valueName; // as --help shows it: "<file>"
    QString meaning;
    // Gets the text after the first equals sign, which parseCommandLine has found not to be empty.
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
        {u"--access-file"_s, u"<file>"_s,
         u"log in to the site with what <file> holds (user, password, header, cookie lines); only its owner "
         u"may read it"_s,
         [](EngineOptions& o, const QString& v) { o.accessFile = v; }},
        {u"--header"_s, u"<header>"_s,
         u"send \"Name: value\" with every request to the Start URL's server (may be given again)"_s,
         [](EngineOptions& o, const QString& v) { o.headers << v; }},
        {u"--cookies"_s, u"<file>"_s,
         u"send the cookies of a Netscape cookies.txt <file> to the Start URL's server; only its owner may "
         u"read it"_s,
         [](EngineOptions& o, const QString& v) { o.cookiesFile = v; }},
        {u"--checkpoint-every"_s, u"<seconds>"_s,
         u"write the crawl's checkpoint this often, from 0.05 to 10 seconds (default 10)"_s,
         [](EngineOptions& o, const QString& v) {
             // "2.5" becomes 2500, and a part of a millisecond is cut off. A text that is no
             // number, one out of range and "nan", which fails both comparisons, all give -1. When
             // the option is given twice the last one counts, so a good value after a bad one is
             // accepted.
             bool ok = false;
             const double seconds = v.toDouble(&ok);
             const double ms = seconds * 1000;
             o.checkpointIntervalMs =
                 ok && ms >= EngineOptions::MinCheckpointIntervalMs && ms <= EngineOptions::MaxCheckpointIntervalMs
                     ? int(ms)
                     : -1;
         }},
        {u"--render-pages"_s, u"<n>"_s,
         u"pages the browser renders at once when render-javascript is not never, from 1 to 8 (default 2)"_s,
         [](EngineOptions& o, const QString& v) {
             // "2.5" is no whole number and gives -1, as 0 and 9 do. The limits also stand in the
             // meaning above and in parseCommandLine's error text, so the three have to change
             // together.
             bool ok = false;
             const int pages = v.toInt(&ok);
             o.renderPagesAtOnce = ok && pages >= 1 && pages <= 8 ? pages : -1;
         }},
    };
    return options;
}

// One line of the options' list in --help: the option and its value, then what it does.
QString helpLine(const QString& option, const QString& meaning)
{
    constexpr qsizetype OptionColumn = 28;
    // Short options are padded and long ones are not cut: "--quiet" gets 21 blanks after it.
    return u"  "_s + option.leftJustified(OptionColumn) + meaning + u'\n';
}

} // namespace

QString exitStatusMeaning(ExitStatus status)
{
    // There is no default case, so a compiler that checks switches over enums can warn when a new
    // status has no text here.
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
    case ExitStatus::NotResumable:
        return u"--resume found no checkpoint that fits the project; the log and standard error say why"_s;
    }
    // Reached only for a number that is none of the statuses above.
    return {};
}

// Stops at the first argument it cannot use. What depends on the whole line, such as a missing
// project file, is checked after the loop, so the order of the options does not matter for it.
CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    // Returns a copy of the result, so a caller can write "return fail(...)". The options read up
    // to then stay in it; the action tells that they are not to be used.
    const auto fail = [&result](const QString& error) {
        result.action = CommandLine::Action::Error;
        result.error = error;
        return result;
    };
    bool haveProject = false;
    for (const QString& argument : arguments) {
        // Help and version return at once and need no project file. An error further left still
        // wins: "--bogus --help" is an error, while "--help --bogus" shows the help.
        if (argument == u"--help" || argument == u"-h")
            return {CommandLine::Action::Help, {}, {}};
        if (argument == u"--version" || argument == u"-v")
            return {CommandLine::Action::Version, {}, {}};
        // Tested before the split at the equals sign, as the prefix brings its own and the rest is
        // the file name whatever it holds.
        if (argument.startsWith(EngineContract::configOptionPrefix())) {
            result.options.projectFile = argument.mid(EngineContract::configOptionPrefix().size());
            // Takes off one pair of quotes that reached the program as part of the argument: "my
            // shop.ini" in quotes becomes my shop.ini. The size test keeps a lone quote, which
            // both starts and ends with one, from counting as a pair.
            if (result.options.projectFile.size() >= 2 && result.options.projectFile.startsWith(u'"') &&
                result.options.projectFile.endsWith(u'"'))
                result.options.projectFile = result.options.projectFile.mid(1, result.options.projectFile.size() - 2);
            haveProject = true;
            continue;
        }
        // Only the first equals sign splits, so "--header=X-Mode: a=b" has the value "X-Mode:
        // a=b".
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        const auto text = std::find_if(textOptions().cbegin(), textOptions().cend(),
                                       [&name](const TextOption& o) { return o.name == name; });
        if (text != textOptions().cend()) {
            const QString value = equals < 0 ? QString() : argument.mid(equals + 1);
            // An option without an equals sign and one with nothing after it get the same error.
            if (value.isEmpty())
                return fail(name + u" needs a value: "_s + name + u'=' + text->valueName);
            text->apply(result.options, value);
            continue;
        }
        const auto toggle = std::find_if(switchRows().cbegin(), switchRows().cend(),
                                         [&name](const SwitchRow& o) { return o.name == name; });
        if (toggle != switchRows().cend()) {
            // Even "--quiet=" is refused, though its value is empty.
            if (equals >= 0)
                return fail(name + u" takes no value"_s);
            toggle->apply(result.options);
            continue;
        }
        // The last table to be tried, so a name that is not found here is unknown to the engine.
        const auto& settings = EngineContract::crawlSettingRows();
        const auto row = std::find_if(settings.cbegin(), settings.cend(),
                                      [&name](const CrawlSettingRow& r) { return name == u"--" + r.key; });
        if (row == settings.cend())
            return fail(u"unknown option \""_s + argument + u'"');
        // A setting without an equals sign is treated like a value that does not parse: both are
        // answered with the range the setting accepts.
        const std::optional<qint64> value =
            equals < 0 ? std::nullopt : row->parseValue(QStringView(argument).mid(equals + 1));
        if (!value)
            return fail(u"--"_s + row->key + u' ' + row->rangeText());
        // Recorded only; the fields that the crawl reads are filled after the loop.
        result.options.givenSettings.set(row->setting, *value);
    }
    // The second test catches a prefix with no name after it, or with just a pair of quotes, which
    // leaves the name empty although the option was given.
    if (!haveProject || result.options.projectFile.isEmpty())
        return fail(u"no project file given: use --c=<project>.ini"_s);
    // The -1 left by the option's function in textOptions, turned into an error here.
    if (result.options.checkpointIntervalMs < 0)
        return fail(u"--checkpoint-every takes a number of seconds from 0.05 to 10"_s);
    if (result.options.renderPagesAtOnce < 0)
        return fail(u"--render-pages takes a whole number from 1 to 8"_s);
    applyCrawlSettings(result.options.givenSettings, result.options);
    result.action = CommandLine::Action::Crawl;
    return result;
}

// Overwrites each field below whatever it held, so a second call with other settings replaces the
// first one's values. The options' givenSettings is only read when it is passed in, and is not
// changed.
void applyCrawlSettings(const EngineContract::CrawlSettings& settings, EngineOptions& options)
{
    const auto value = [&settings](CrawlSetting setting) { return settings.value(setting); };
    FetchLimits& limits = options.limits;
    limits.hostDelayMs = int(value(CrawlSetting::HostDelay));
    limits.connectionsPerHost = int(value(CrawlSetting::ConnectionsPerHost));
    limits.totalConnections = int(value(CrawlSetting::Connections));
    // The setting is in seconds and the limit in milliseconds: 30 becomes 30000. The product has
    // to fit an int, which the largest value allowed for the setting must respect.
    limits.maxCrawlDelayMs = int(value(CrawlSetting::MaxCrawlDelay) * 1000);
    limits.connectTimeoutSeconds = int(value(CrawlSetting::ConnectTimeout));
    limits.transferTimeoutSeconds = int(value(CrawlSetting::Timeout));
    // From KiB to bytes: 2048 becomes 2,097,152. Unlike its neighbours it is not narrowed to int.
    limits.maxBodyBytes = value(CrawlSetting::MaxBodyKib) * 1024;
    limits.maxRetryAfterSeconds = int(value(CrawlSetting::MaxRetryAfter));
    // Yes/no settings are held as numbers, and zero means no.
    options.checkFragments = value(CrawlSetting::FragmentCheck) != 0;
    options.maxCacheAgeHours = int(value(CrawlSetting::MaxCacheAge));
    options.rememberInternal = value(CrawlSetting::RememberInternal) != 0;
    // The stored number is taken as the enum's value as it stands, so the setting's numbering and
    // RenderJavaScript's must agree.
    options.renderJavaScript = EngineContract::RenderJavaScript(value(CrawlSetting::RenderJavaScript));
    options.siteChecks.sitemaps = value(CrawlSetting::Sitemaps) != 0;
    options.siteChecks.mixedContent = value(CrawlSetting::MixedContentCheck) != 0;
    options.siteChecks.softNotFound = value(CrawlSetting::SoftNotFoundCheck) != 0;
    options.siteChecks.canonical = value(CrawlSetting::CanonicalCheck) != 0;
}

QString engineHelpText(const QString& programName)
{
    QString options =
        helpLine(EngineContract::configOptionPrefix() + u"<file>", u"the project file to crawl (required)"_s);
    for (const CrawlSettingRow& row : EngineContract::crawlSettingRows()) {
        // Yes/no comes first, then a list of choices joined by bars, then the unit in angle
        // brackets: "ms" gives <ms>, and a setting without a unit gives <n>.
        const QString valueName = row.yesNo ? u"yes|no"_s
                                  : !row.choices.isEmpty()
                                      ? row.choices.join(u'|')
                                      : QString(u'<' + (row.unit.isEmpty() ? u"n"_s : row.unit) + u'>');
        options += helpLine(u"--"_s + row.key + u'=' + valueName,
                            row.meaning + u" (default " + row.valueText(row.defaultValue) + u')');
    }
    for (const SwitchRow& option : switchRows())
        options += helpLine(option.name, option.meaning);
    for (const TextOption& option : textOptions())
        options += helpLine(option.name + u'=' + option.valueName, option.meaning);
    // These two are in no table: parseCommandLine tests for them by name, so a change there has to
    // be repeated here.
    options +=
        helpLine(u"--help"_s, u"show this text and exit"_s) + helpLine(u"--version"_s, u"show the version and exit"_s);
    QString statuses;
    // Walks the numbers from 0 to LastExitStatus, so the statuses must follow each other without a
    // gap and LastExitStatus must be the highest; a gap would print a number with no meaning
    // beside it.
    for (int status = 0; status <= int(LastExitStatus); ++status)
        statuses += u"  "_s + QString::number(status) + u"  " + exitStatusMeaning(ExitStatus(status)) + u'\n';
    return u"Usage: "_s + programName +
           u" --c=<project>.ini [options]\n"
           u"\n"
           u"Crawls the site that a Kestrow project file describes, checks its links and writes a log\n"
           u"and reports. Run it in the work folder (the application folder of a portable copy): the\n"
           u"project file, the lock file KSW.lok, the log pointer KSW.act and the folders named in the\n"
           u"project file are relative to it. The crawl settings below are read from the project's\n"
           u"settings file as well (<project>.settings beside the project file, which Kestrow's Crawl\n"
           u"Settings write); an option given here overrides the file.\n"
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
    // Ends with a line break, as the help text does, so the caller need not add one.
    return identity.ProductCode + u" (" + identity.AppTitle + u" crawl engine) " + identity.AppVersion + u'\n';
}
