#pragma once

#include "crawl/CheckpointFile.h"

#include "contract/CrawlSettings.h"
#include "platform/IoError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A project's crawl folder in the information store over one run: a new crawl starts with an empty
// folder (an earlier crawl's files and checkpoint go), a resumed one with the files its checkpoint
// names; checkpoints are written into it as the crawl goes; the run removes it once the crawl is done
// with it, and leaves it after a stop or a failure, for --resume.
class RunCheckpoints
{
public:
    // fingerprint: what the crawl runs under (EngineContract::settingsFingerprint).
    RunCheckpoints(const QString& infoStoreFolder, const QString& projectName, QByteArray fingerprint);

    const QString& folder() const { return m_folder; }
    const QString& path() const { return m_path; }

    // A new crawl: removes what an earlier crawl left, its checkpoint with it; whether there was any.
    IoResult<bool> startAfresh();
    // The checkpoint to go on from, when it fits the project file and the crawl settings in force;
    // otherwise nothing, and why in *refusal.
    std::optional<Checkpoint> checkpointToResume(const QString& projectFile,
                                                 const EngineContract::CrawlSettings& settings, QString* refusal) const;
    // Writes a checkpoint of the crawl; a failure leaves the last one in place.
    IoStatus write(const QByteArray& crawlState, const StoreMarks& marks, const QDateTime& startedAt,
                   qint64 seconds) const;
    // Removes the folder: the crawl is done with it.
    IoStatus discard() const;

private:
    QString m_folder;
    QString m_path;
    QByteArray m_fingerprint;
};
