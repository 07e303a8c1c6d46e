/*
 * Judges whether a crawl can resume by comparing the fingerprint in the checkpoint's heading with
 * one computed from the project file's bytes and the crawl settings. One function does this for
 * bytes in memory; the other reads the project file, calls the first, and rewords the reason when
 * the settings differ. File times affect only that wording, never the verdict.
 */
#include "ResumeCheck.h"

#include "contract/CrawlCheckpoint.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString shownTime(const QDateTime& time)
{
    return time.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace

ResumeCheck checkResumeOf(const QString& checkpointPath, QByteArrayView projectFile,
                          const EngineContract::CrawlSettings& settings)
{
    ResumeCheck check;
    QFile file(checkpointPath);
    if (!file.open(QIODevice::ReadOnly)) {
        check.verdict = ResumeCheck::Verdict::NoCheckpoint;
        check.reason =
            u"no checkpoint of this project's crawl was found ("_s + QDir::toNativeSeparators(checkpointPath) + u')';
        return check;
    }
    // Only the heading is read, so the check costs no more for a large checkpoint.
    const std::optional<EngineContract::CheckpointHeading> heading =
        EngineContract::parseCheckpointHeading(file.read(EngineContract::MaxCheckpointHeadingBytes));
    if (!heading) {
        check.verdict = ResumeCheck::Verdict::Damaged;
        check.reason = u"the checkpoint is damaged: its heading cannot be read ("_s +
                       QDir::toNativeSeparators(checkpointPath) + u')';
        return check;
    }
    // Set before the comparison, since both outcomes report the time and checkResume compares file
    // times with it.
    check.takenAt = heading->takenAt;
    if (EngineContract::settingsFingerprint(projectFile, settings) == heading->settings) {
        check.verdict = ResumeCheck::Verdict::Fits;
        return check;
    }
    check.verdict = ResumeCheck::Verdict::SettingsChanged;
    check.reason = u"the project's settings differ from those of the checkpoint of "_s + shownTime(check.takenAt);
    return check;
}

ResumeCheck checkResume(const QString& checkpointPath, const QString& projectFilePath,
                        const EngineContract::CrawlSettings& settings)
{
    const IoResult<QByteArray> project = readWholeFile(projectFilePath);
    // This returns before the checkpoint is opened, so takenAt stays unset.
    if (!project.ok()) {
        ResumeCheck check;
        check.verdict = ResumeCheck::Verdict::SettingsChanged;
        check.reason = u"the project file cannot be read: "_s + project.error().describe();
        return check;
    }
    ResumeCheck check = checkResumeOf(checkpointPath, project.value(), settings);
    if (check.verdict != ResumeCheck::Verdict::SettingsChanged)
        return check;
    // When: the later of the project file's and its crawl settings file's last change.
    QDateTime changed = QFileInfo(projectFilePath).lastModified();
    const QFileInfo settingsFile(EngineContract::crawlSettingsPathFor(projectFilePath));
    if (settingsFile.exists() && settingsFile.lastModified() > changed)
        changed = settingsFile.lastModified();
    // With the project file changed at 10:00, its settings file at 12:00 and a checkpoint of
    // 11:00, the reason names 12:00. If neither file is newer than the checkpoint, the general
    // reason stays.
    if (changed > check.takenAt)
        check.reason = u"the project's settings changed on "_s + shownTime(changed) + u", after the checkpoint of " +
                       shownTime(check.takenAt);
    return check;
}
