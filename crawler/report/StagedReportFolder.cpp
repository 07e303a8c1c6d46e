#include "StagedReportFolder.h"

#include "platform/FileTree.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Beside the reports, hidden: never a name a report writer uses.
const QString StagingName = u".ksw-staging"_s;
const QString ReplacedName = u".ksw-replaced"_s;
// In the staging folder: every report is there and on the disk; its lines name files to remove.
const QString ReadyMarkName = u".ready"_s;

bool exists(const QString& path)
{
    return QFileInfo(path).exists() || isSymbolicLink(path);
}

IoStatus moveAside(const QString& path, const QString& replacedFolder)
{
    if (!exists(path))
        return std::nullopt;
    if (!QDir().mkpath(replacedFolder))
        return IoError{replacedFolder, u"the folder cannot be created"_s};
    return moveEntry(path, replacedFolder + u'/' + QFileInfo(path).fileName());
}

// Moves what the staging folder still holds into the report folder, then removes what the ready mark
// lists and what was moved aside. Safe to run again after it was cut short at any point.
IoStatus finishMoves(const QString& reportFolder)
{
    const QString staging = reportFolder + u'/' + StagingName;
    const QString replaced = reportFolder + u'/' + ReplacedName;
    const IoResult<QByteArray> mark = readWholeFile(staging + u'/' + ReadyMarkName);
    if (!mark.ok())
        return mark.error();
    const QFileInfoList entries =
        QDir(staging).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == ReadyMarkName)
            continue;
        const QString target = reportFolder + u'/' + entry.fileName();
        // A folder cannot be renamed over, nor replace a file: what is there moves aside first.
        const bool folderOnEitherSide =
            (entry.isDir() && !entry.isSymLink()) || (QFileInfo(target).isDir() && !isSymbolicLink(target));
        if (folderOnEitherSide) {
            if (IoStatus status = moveAside(target, replaced))
                return status;
        }
        if (IoStatus status = moveEntry(entry.filePath(), target))
            return status;
    }
    for (const QString& name : QString::fromUtf8(mark.value()).split(u'\n', Qt::SkipEmptyParts)) {
        if (name.contains(u'/') || name.contains(u'\\') || name == u".." || name == u".")
            continue; // only the report folder's own files are named there
        if (IoStatus status = removeTree(reportFolder + u'/' + name))
            return status;
    }
    if (IoStatus status = removeTree(staging))
        return status;
    return removeTree(replaced);
}

} // namespace

IoResult<QString> StagedReportFolder::recover(const QString& reportFolder)
{
    const QString staging = reportFolder + u'/' + StagingName;
    const QString replaced = reportFolder + u'/' + ReplacedName;
    QString done;
    if (!isSymbolicLink(staging) && QFileInfo::exists(staging + u'/' + ReadyMarkName)) {
        if (IoStatus status = finishMoves(reportFolder))
            return *status;
        done = u"The reports of a run that was cut short while they were put in place were put in place now."_s;
    } else if (exists(staging)) {
        if (IoStatus status = removeTree(staging))
            return *status;
        done = u"The unfinished reports of a run that was cut short were removed; the reports before it stay."_s;
    }
    if (IoStatus status = removeTree(replaced))
        return *status;
    return done;
}

IoStatus StagedReportFolder::begin()
{
    const IoResult<QString> recovered = recover(m_reportFolder);
    if (!recovered.ok())
        return recovered.error();
    if (!QDir().mkpath(stagingFolder()))
        return IoError{stagingFolder(), u"the folder for the new reports cannot be created"_s};
    return std::nullopt;
}

QString StagedReportFolder::stagingFolder() const
{
    return m_reportFolder + u'/' + StagingName;
}

IoStatus StagedReportFolder::commit(bool unsyncedFiles)
{
    // Everything staged reaches the disk before the mark that lets a later run finish the moves.
    if (unsyncedFiles)
        syncFileSystemOf(stagingFolder());
    QByteArray mark;
    for (const QString& name : m_removeOnCommit)
        mark += name.toUtf8() + '\n';
    if (IoStatus status = writeWholeFileAtomically(stagingFolder() + u'/' + ReadyMarkName, mark))
        return status;
    return finishMoves(m_reportFolder);
}
