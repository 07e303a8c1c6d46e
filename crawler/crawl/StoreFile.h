#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryFile>

#include <memory>

// Opens a new scratch file of the engine's store in folder (created if missing), named after
// pattern ("links-XXXXXX.tmp"). Returns why it failed, or empty text; file is set only on success.
inline QString openStoreFile(const QString& folder, const QString& pattern, std::unique_ptr<QTemporaryFile>& file)
{
    if (!QDir().mkpath(folder))
        return folder + QStringLiteral(": the folder cannot be created");
    auto opened = std::make_unique<QTemporaryFile>(folder + u'/' + pattern);
    if (!opened->open())
        return opened->fileName() + QStringLiteral(": ") + opened->errorString();
    file = std::move(opened);
    return {};
}
