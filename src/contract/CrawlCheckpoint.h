#pragma once

#include "contract/CrawlSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

// What the job manager and the engine agree on about a crawl that can be resumed. While it crawls, the
// engine keeps the crawl's files in a folder of the project's own in the information store, with a
// checkpoint among them; the checkpoint's first lines say when it was taken and under which settings,
// so the job manager can tell whether the loaded project can be resumed without reading the rest.
namespace EngineContract {

// "--resume": the second argument that has the engine go on from the project's checkpoint.
QString resumeOption();
// "<project>.crawl" (the name as typed; "project.crawl" for none): the crawl's folder in the
// information store folder.
QString crawlFolderName(const QString& projectName);
// "checkpoint": the checkpoint's file in that folder.
QString checkpointFileName();
// The checkpoint of a project in an information store folder.
QString checkpointPath(const QString& infoStoreFolder, const QString& projectName);

// A fingerprint of what a crawl runs under: the project file's bytes and the crawl settings in force.
// A checkpoint fits a run whose fingerprint is the same.
QByteArray settingsFingerprint(QByteArrayView projectFile, const CrawlSettings& settings);

// The checkpoint's heading:
//   KSW checkpoint 1
//   settings <the fingerprint, 64 hexadecimal digits>
//   taken <UTC date and time, ISO 8601>
// and an empty line; what follows is the engine's own.
struct CheckpointHeading
{
    QByteArray settings;
    QDateTime takenAt;
};
QByteArray checkpointHeadingText(const CheckpointHeading& heading);
// The longest heading there is: reading this much of a file is enough.
constexpr qsizetype MaxCheckpointHeadingBytes = 256;
// The heading at the start of bytes and its length, or nothing when bytes start with none.
std::optional<CheckpointHeading> parseCheckpointHeading(QByteArrayView bytes, qsizetype* length = nullptr);

} // namespace EngineContract
