#pragma once

#include "contract/CrawlSettings.h"

#include <QDateTime>
#include <QString>

// Whether the checkpoint of a project's crawl can be gone on from: there is one, its heading can be
// read, and it was taken under the same project file and crawl settings as the run would have now.
// The engine asks before it resumes; the job manager asks to offer Resume Run.
struct ResumeCheck
{
    enum class Verdict
    {
        Fits,
        NoCheckpoint,
        Damaged,
        SettingsChanged,
    };
    Verdict verdict = Verdict::NoCheckpoint;
    QDateTime takenAt; // when the checkpoint was taken, once its heading was read
    QString reason;    // why it does not fit, as the engine's refusal says it ("no checkpoint ...")

    bool fits() const { return verdict == Verdict::Fits; }
};

// checkpointPath: the project's checkpoint (EngineContract::checkpointPath); settings: the crawl
// settings the run would have.
ResumeCheck checkResume(const QString& checkpointPath, const QString& projectFilePath,
                        const EngineContract::CrawlSettings& settings);
// The same for the bytes of a project file as it would be saved now.
ResumeCheck checkResumeOf(const QString& checkpointPath, QByteArrayView projectFile,
                          const EngineContract::CrawlSettings& settings);
