/*
 * Turns the text of a project file into an EngineConfig and says in words what keeps a config from
 * being used. Reading never fails: defaults are laid down first, the project settings and then the
 * engine's own lines go over them, and a value that can't be read leaves the earlier one standing.
 * Faults come out only when engineConfigProblems is called on the result, so a caller has to ask
 * before relying on a config. The folder checks work on the text alone and never look at the disk.
 */
#include "EngineConfig.h"

#include "web/CrawlUrl.h"
#include "web/ShownUrl.h"

#include "contract/EngineContract.h"
#include "platform/EcmaRegex.h"
#include "settings/ProjectFileReader.h"
#include "settings/ProjectName.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Any other word, an empty value included, gives nullopt, which applyEngineLine turns into the
// setting already held: a Verbose of "1" changes nothing.
std::optional<bool> yesNo(const QString& value)
{
    if (value.compare(u"yes", Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(u"no", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Keys that match none of these are passed over, since the project's other settings come through
// here too. Folder values are stored unchecked; folderValueProblem judges them later.
void applyEngineLine(EngineConfig& config, const SettingLine& line)
{
    if (EngineContract::isKey(line.key, EngineContract::ProjectFileKey::OutputDir))
        config.outputDir = line.value;
    else if (EngineContract::isKey(line.key, EngineContract::ProjectFileKey::LogFileDir))
        config.logFileDir = line.value;
    else if (EngineContract::isKey(line.key, EngineContract::ProjectFileKey::InfoStoreDir))
        config.infoStoreDir = line.value;
    else if (EngineContract::isKey(line.key, EngineContract::ProjectFileKey::Verbose))
        config.verbose = yesNo(line.value).value_or(config.verbose);
    else if (EngineContract::isKey(line.key, EngineContract::ProjectFileKey::CreateLogFile))
        config.createLogFile = yesNo(line.value).value_or(config.createLogFile);
    else if (EngineContract::isKey(line.key, EngineContract::ProjectFileKey::SaveFrameSets))
        config.saveFrameSets = yesNo(line.value).value_or(config.saveFrameSets);
}

QString httpUrlProblem(const QString& key, const QString& value)
{
    // Strict parsing reports a malformed address, such as one with a bare space, where the
    // tolerant mode would quietly mend it.
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host is tested apart because "http:page" parses as a valid URL without one.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return key + u" \"" + shownUrl(value) + u"\" is not an http or https address";
    return {};
}

// Whether the crawl's scope holds its own start, as compared under the project's URL rules.
bool startIsInsideBase(const EngineConfig& config)
{
    const UrlRules rules = config.urlRules();
    const std::optional<QUrl> start = normaliseUrl(QUrl(config.project.StartURL), rules);
    return start && CrawlScope(*start, QUrl(config.project.BaseURL), rules).contains(*start);
}

} // namespace

EngineConfig engineConfigFromText(QStringView projectFileText)
{
    EngineConfig config;
    resetToDefaults(config.project, productIdentity());
    applyProjectFileText(config.project, projectFileText);

    // These lines depend on the project's name, so the project settings must be applied before
    // them. They come ahead of the file's own engine lines, which therefore win.
    for (const EngineContract::FixedLine& fixed : EngineContract::fixedProjectFileLines(config.project.ProjectName))
        applyEngineLine(config, {fixed.key.toLower(), fixed.value});
    // A second pass over the same text, now for the engine's keys; of a repeated key the last
    // usable line counts.
    forEachProjectFileLine(projectFileText, [&config](QStringView text) {
        if (const auto line = parseSettingLine(text))
            applyEngineLine(config, *line);
    });
    return config;
}

QString folderValueProblem(const QString& key, const QString& value)
{
    const QString refused = u"["_s + key + u"] = " + value + u" is refused: ";
    if (value.isEmpty())
        return refused + u"it names no folder";
    QString path = value;
    // With one kind of separator, "..\out" is split into steps just as "../out" is, and a leading
    // backslash counts as absolute.
    path.replace(u'\\', u'/');
    if (path.startsWith(u'/'))
        return refused + u"it is an absolute path; use a folder inside the working folder";
    if (path.size() >= 2 && path.at(1) == u':')
        return refused + u"it names a drive; use a folder inside the working folder";
    int depth = 0;
    for (const QString& step : path.split(u'/', Qt::SkipEmptyParts)) {
        if (step == u".")
            continue;
        // Tested at each step, not at the end: "../a/b" runs -1, 0, 1 and would otherwise pass.
        // "a/../b" runs 1, 0, 1 and is accepted.
        depth += step == u".." ? -1 : 1;
        if (depth < 0)
            return refused + u"it climbs out of the working folder";
    }
    // Reached by "." and by "a/..", which goes 1, 0.
    if (depth == 0)
        return refused + u"it names the working folder itself";
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return refused + u"it holds a control character";
    }
    return {};
}

QStringList engineConfigProblems(const EngineConfig& config)
{
    QStringList problems;
    const ProjectSettings& p = config.project;
    if (const QString problem = projectNameProblem(p.ProjectName); !problem.isEmpty())
        problems << problem;
    if (p.StartURL.isEmpty())
        problems << u"the project has no StartURL"_s;
    else if (const QString problem = httpUrlProblem(u"StartURL"_s, p.StartURL); !problem.isEmpty())
        problems << problem;
    if (!p.BaseURL.isEmpty()) {
        // The scope is compared only while no problem has been found, so a missing or unusable
        // StartURL isn't reported a second time as lying outside the base.
        if (const QString problem = httpUrlProblem(u"BaseURL"_s, p.BaseURL); !problem.isEmpty())
            problems << problem;
        else if (problems.isEmpty() && !startIsInsideBase(config))
            problems << u"the StartURL "_s + shownUrl(p.StartURL) + u" lies outside the BaseURL " +
                            shownUrl(p.BaseURL) +
                            u": the crawl would fetch no page; give a Start URL that begins with the Base URL";
    }
    if (!p.IgnoreURLsString.isEmpty()) {
        const EcmaRegex ignore(p.IgnoreURLsString, false);
        if (!ignore.isValid())
            problems << u"IgnoreURLsString \""_s + p.IgnoreURLsString + u"\" is not a valid regular expression: " +
                            ignore.errorString();
    }
    const std::pair<QString, QString> folders[] = {
        {EngineContract::keyName(EngineContract::ProjectFileKey::OutputDir), config.outputDir},
        {EngineContract::keyName(EngineContract::ProjectFileKey::LogFileDir), config.logFileDir},
        {EngineContract::keyName(EngineContract::ProjectFileKey::InfoStoreDir), config.infoStoreDir},
    };
    for (const auto& [key, value] : folders) {
        if (const QString problem = folderValueProblem(key, value); !problem.isEmpty())
            problems << problem;
    }
    return problems;
}
