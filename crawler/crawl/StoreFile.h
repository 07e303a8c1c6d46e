#pragma once

#include "platform/IoError.h"

#include <QDir>
#include <QString>
#include <QTemporaryFile>

#include <memory>

// Opens a new scratch file of the engine's store in folder (created if missing), named after
// pattern ("links-XXXXXX.tmp"); file is set only on success.
inline IoStatus openStoreFile(const QString& folder, const QString& pattern, std::unique_ptr<QTemporaryFile>& file)
{
    if (!QDir().mkpath(folder))
        return IoError{folder, QStringLiteral("the folder cannot be created")};
    auto opened = std::make_unique<QTemporaryFile>(folder + u'/' + pattern);
    if (!opened->open())
        return IoError{opened->fileName(), opened->errorString()};
    file = std::move(opened);
    return std::nullopt;
}
