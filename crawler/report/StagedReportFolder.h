#pragma once

#include "platform/IoError.h"

#include <QString>
#include <QStringList>

// The reports of a run are written into a staging folder inside the report folder and put in place
// together at the end, so that the report folder holds the last run's reports or this run's, never
// half of each, however the engine ends (stopped, killed, a full disk, a power cut).
//
// Putting in place: once every report is in the staging folder and on the disk, a ready mark says
// so, listing the files of the last run that this one leaves no successor of (a compiled help file
// that was not built again). Then each entry moves into the report folder: a file by a rename over
// the old one, a folder once the old one is moved aside. A run cut short before the mark leaves a
// staging folder that the next run removes; one cut short after it leaves the mark, and the next
// run finishes the moves. Links found on the way are moved or removed as links, never followed.
class StagedReportFolder
{
public:
    explicit StagedReportFolder(const QString& reportFolder) : m_reportFolder(reportFolder) {}

    // Finishes or undoes what an earlier run left (recover), then makes an empty staging folder.
    IoStatus begin();
    QString stagingFolder() const;
    // A file of the report folder that this run's reports replace with nothing.
    void removeOnCommit(const QString& name) { m_removeOnCommit << name; }
    // Puts every entry of the staging folder in place, as one step as far as anyone can see afterwards.
    // Reports written whole are on the disk already; with unsyncedFiles (files moved in without being
    // synced, such as copies of a page's images) the file system is synced first, so that a power cut
    // after the ready mark cannot leave those empty.
    IoStatus commit(bool unsyncedFiles);

    // Finishes or undoes what a run cut short left in reportFolder. Returns a sentence for the log
    // saying what it did, or empty when nothing was left.
    static IoResult<QString> recover(const QString& reportFolder);

private:
    QString m_reportFolder;
    QStringList m_removeOnCommit;
};
