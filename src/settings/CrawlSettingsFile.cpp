/*
 * Loads and saves a project's crawl settings file, keeping it in step with the project file.
 * Saving remembers the old settings bytes, writes or removes the settings file, then writes the
 * project file, and puts the old bytes back if that last step fails. Throughout, a set IoStatus
 * means failure, and an empty optional of bytes means that there is no file, which differs from an
 * empty one.
 */
#include "CrawlSettingsFile.h"

#include "contract/EngineContract.h"
#include "platform/WholeFile.h"
#include "settings/ProjectFileWriter.h"
#include "settings/ProjectName.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Puts the settings file at path in the state given: bytes, or no file when there are none.
IoStatus putSettingsFile(const QString& path, const std::optional<QByteArray>& bytes)
{
    if (bytes)
        return writeWholeFileAtomically(path, *bytes);
    QFile file(path);
    // exists() follows links and is false for a broken one, so links are tested separately and
    // still get removed.
    if (!QFileInfo(path).isSymLink() && !file.exists())
        return std::nullopt;
    if (!file.remove())
        return IoError{path, file.errorString()};
    return std::nullopt;
}

} // namespace

CrawlSettingsLoad loadCrawlSettings(const QString& projectFilePath)
{
    const QString path = EngineContract::crawlSettingsPathFor(projectFilePath);
    if (!QFileInfo::exists(path))
        return {};
    const IoResult<QByteArray> text = readWholeFile(path);
    if (!text.ok())
        return {{}, text.error()};
    EngineContract::CrawlSettingsRead read = EngineContract::parseCrawlSettings(text.value());
    // Settings parsed before the problem was met are dropped, so the caller gets plain defaults
    // and never a half-read mix.
    if (!read.problem.isEmpty())
        return {{}, IoError{path, read.problem}};
    return {read.settings, std::nullopt};
}

IoStatus saveProjectFiles(const QString& workFolder, const ProjectSettings& settings,
                          const EngineContract::CrawlSettings& crawlSettings, const ProductIdentity& identity)
{
    const QString projectPath = EngineContract::projectFilePath(workFolder, settings.ProjectName);
    // The name is checked before any file is touched; the path built above serves only to name the
    // file in the error until then.
    if (const QString problem = projectNameProblem(settings.ProjectName); !problem.isEmpty())
        return IoError{projectPath, problem};
    const QString settingsPath = EngineContract::crawlSettingsPathFor(projectPath);
    std::optional<QByteArray> old;
    if (QFileInfo::exists(settingsPath) || QFileInfo(settingsPath).isSymLink()) {
        IoResult<QByteArray> read = readWholeFile(settingsPath);
        if (!read.ok())
            return read.error(); // nothing changed yet
        old = std::move(read.value());
    }
    std::optional<QByteArray> wanted;
    if (!crawlSettings.allDefault())
        wanted = EngineContract::crawlSettingsText(crawlSettings);
    // Unchanged settings are not rewritten, and then there is nothing to put back later either.
    if (wanted != old) {
        if (IoStatus status = putSettingsFile(settingsPath, wanted))
            return status; // nothing changed
    }
    IoStatus saved = saveProjectFile(workFolder, settings, identity);
    // A set status here means that the project file was not saved. The first failure stays the one
    // returned; a failed restore only adds to its reason.
    if (saved && wanted != old) {
        if (IoStatus restored = putSettingsFile(settingsPath, old))
            saved->reason +=
                u"; and the crawl settings saved before it could not be put back: "_s + restored->describe();
    }
    return saved;
}
