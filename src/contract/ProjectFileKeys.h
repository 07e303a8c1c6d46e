#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The keys of the project file's setting lines ("[Key] = value"): the one list that the job manager's
// writer and reader and the engine's config reader all use. Keys are written as spelt here and
// compared ignoring case when read.
namespace EngineContract {

enum class ProjectFileKey
{
    // The project's settings, named as the fields of ProjectSettings.
    ProjectName,
    StartURL,
    BaseURL,
    IgnoreURLsString,
    UseURLQueryStrings,
    CaseSensitiveServer,
    CheckSiteInternalLinks,
    CheckSiteExternalLinks,
    UseRobotsMetaTag,
    UseRobotsTextFile,
    HTMLHelpOutput,
    HTMLHelpProg,
    HTMLHelpDisplayType,
    CreateJavaScriptSearchFacility,
    UserAgent,
    TOCPrefix,
    // The lines that only the engine reads; the job manager writes them with fixed values.
    OutputDir,
    Verbose,
    LogFileDir,
    CreateLogFile,
    InfoStoreDir,
    SaveFrameSets,
};

// The key as the file carries it, such as "StartURL".
QString keyName(ProjectFileKey key);
// Whether a key read from a file, in any case, is key.
bool isKey(QStringView text, ProjectFileKey key);
// The key that a lower-cased key read from a file names, if any.
std::optional<ProjectFileKey> keyFromLowerCase(const QString& lowerCaseKey);

// The six setting lines of the project file that only the engine reads, in file order, with the
// values the job manager writes: "Reports/" and the project name, "yes", "Logs", "yes",
// "InformationStores", "yes".
struct FixedLine
{
    QString key;
    QString value;
};
QList<FixedLine> fixedProjectFileLines(const QString& projectName);

} // namespace EngineContract
