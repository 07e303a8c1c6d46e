#pragma once

#include "platform/IoError.h"

#include <QDir>
#include <QString>
#include <QTemporaryFile>

#include <memory>

// Opens a new scratch file of the engine's store in folder (created if missing), named after
// pattern ("links-XXXXXX.tmp").
inline IoResult<std::unique_ptr<QTemporaryFile>> openStoreFile(const QString& folder, const QString& pattern)
{
    if (!QDir().mkpath(folder))
        return IoError{folder, QStringLiteral("the folder cannot be created")};
    auto opened = std::make_unique<QTemporaryFile>(folder + u'/' + pattern);
    if (!opened->open())
        return IoError{opened->fileName(), opened->errorString()};
    return opened;
}
