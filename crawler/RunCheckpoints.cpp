/*
 * Prepares a project's crawl folder for a new or a resumed crawl, saves the crawl's state there
 * and removes the folder at the end. A run begins with startAfresh() or checkpointToResume(), may
 * call write() repeatedly, and calls discard() when nothing is left to resume. The methods share
 * the paths worked out in the constructor and keep no other record of progress, so the state lives
 * on the disk.
 */
#include "RunCheckpoints.h"

#include "contract/CrawlCheckpoint.h"
#include "platform/FileTree.h"
#include "settings/ResumeCheck.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

RunCheckpoints::RunCheckpoints(const QString& infoStoreFolder, const QString& projectName, QByteArray fingerprint)
    : m_folder(infoStoreFolder + u'/' + EngineContract::crawlFolderName(projectName)),
      m_path(EngineContract::checkpointPath(infoStoreFolder, projectName)), m_fingerprint(std::move(fingerprint))
{
}

IoResult<bool> RunCheckpoints::startAfresh()
{
    // exists() follows a link and is false when its target is gone, so the link itself is tested
    // too.
    const bool leftOver = QFileInfo::exists(m_folder) || isSymbolicLink(m_folder);
    // Removal comes before mkpath(), which accepts an existing folder and would leave the old
    // files in it.
    if (IoStatus removed = removeTree(m_folder))
        return *removed;
    if (!QDir().mkpath(m_folder))
        return IoError{m_folder, u"the folder cannot be created"_s};
    return leftOver;
}

std::optional<Checkpoint> RunCheckpoints::checkpointToResume(const QString& projectFile,
                                                             const EngineContract::CrawlSettings& settings,
                                                             QString* refusal) const
{
    // The crawl's files are written in place: never through a link to somewhere else.
    if (isSymbolicLink(m_folder)) {
        *refusal = u"the crawl's folder is a symbolic link: "_s + QDir::toNativeSeparators(m_folder);
        return std::nullopt;
    }
    const ResumeCheck check = checkResume(m_path, projectFile, settings);
    if (!check.fits()) {
        *refusal = check.reason;
        return std::nullopt;
    }
    // checkResume found the heading's settings those of this run (m_fingerprint), and the engine's lock
    // keeps the file as it was while it is read whole.
    IoResult<Checkpoint> read = readCheckpoint(m_path);
    if (!read.ok()) {
        *refusal = read.error().describe();
        return std::nullopt;
    }
    return std::move(read.value());
}

IoStatus RunCheckpoints::write(const QByteArray& crawlState, const StoreMarks& marks, const QDateTime& startedAt,
                               qint64 seconds) const
{
    Checkpoint checkpoint;
    checkpoint.settings = m_fingerprint;
    checkpoint.takenAt = QDateTime::currentDateTimeUtc();
    checkpoint.startedAt = startedAt;
    // The time spent so far becomes the time before the run that resumes from here.
    checkpoint.secondsBefore = seconds;
    checkpoint.marks = marks;
    checkpoint.crawl = crawlState;
    return writeCheckpoint(m_path, checkpoint);
}

IoStatus RunCheckpoints::discard() const
{
    return removeTree(m_folder);
}
