#pragma once

#include "platform/IoError.h"

#include <QString>

#include <optional>

// The steps of the Run command that come before the engine starts and need no window.

// Which URL box a failed check points at, and the warning to show.
struct UrlProblem
{
    enum class Field
    {
        StartURL,
        BaseURL
    };
    Field field;
    QString message;
};

// The Start URL must begin with "http://" or "https://" (any case); so must the Base URL when it is
// not empty.
// Only the first failing check is returned.
std::optional<UrlProblem> checkRunUrls(const QString& startUrl, const QString& baseUrl);

// Creates the project's report folder, and the Reports folder with it when that is missing. An
// existing folder is left as it is. The project name must have passed projectNameProblem().
IoStatus createReportFolder(const QString& applicationFolder, const QString& projectName);
