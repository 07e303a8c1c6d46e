/*
 * Checks the typed URLs and makes the report folder ahead of a run. Both functions return an empty
 * optional when all is well, and otherwise a value describing the first obstacle.
 */
#include "RunPreparation.h"

#include "contract/EngineContract.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The engine speaks both; capitals in the scheme are allowed, blanks before it are not.
bool hasHttpPrefix(const QString& url)
{
    return url.startsWith(u"http://"_s, Qt::CaseInsensitive) || url.startsWith(u"https://"_s, Qt::CaseInsensitive);
}

} // namespace

std::optional<UrlProblem> checkRunUrls(const QString& startUrl, const QString& baseUrl)
{
    if (!hasHttpPrefix(startUrl))
        return UrlProblem{UrlProblem::Field::StartURL, u"The Start URL must contain the http:// or https:// prefix"_s};
    // An empty Base URL passes, while an empty Start URL has already failed the prefix test above.
    if (!baseUrl.isEmpty() && !hasHttpPrefix(baseUrl))
        return UrlProblem{UrlProblem::Field::BaseURL, u"The Base URL must contain the http:// or https:// prefix"_s};
    return std::nullopt;
}

IoStatus createReportFolder(const QString& applicationFolder, const QString& projectName)
{
    const QString path = EngineContract::reportFolderPath(applicationFolder, projectName);
    const QFileInfo info(path);
    if (info.isDir())
        return std::nullopt;
    // Reached only when the path is not a folder, so whatever exists here would block mkpath(); it
    // gets a message of its own.
    if (info.exists())
        return IoError{path, u"a file of that name is in the way of the report folder"_s};
    if (!QDir().mkpath(path))
        return IoError{path, u"the folder could not be created"_s};
    return std::nullopt;
}
