#pragma once

#include "platform/IoError.h"

#include <QString>

// Where the programs are and where they work. Two layouts, one rule: a program folder that holds the
// marker file "portable" is a portable copy (the build's application folder, or any copy of it), and
// everything lives in that one folder. Any other program folder is an installed copy: the engine and
// the help are in the install prefix's own folders, and the work folder is the user's data folder.
struct AppFolders
{
    enum class Layout
    {
        Portable,
        Installed
    };

    Layout layout = Layout::Portable;
    QString programFolder; // where kestrow is
    QString engineFolder;  // where the crawl engine is
    QString helpFolder;    // where Kestrow.chm and the help pages (help/) are
    QString workFolder;    // the working folder of both programs: projects, logs, reports, lock file
};

// The marker's file name.
QString portableMarkerName();

// The folders of a program in programFolder, by the rule above; userDataFolder is the installed
// layout's work folder. Looks only at whether the marker exists.
AppFolders appFoldersFor(const QString& programFolder, const QString& userDataFolder);

// Every folder is the given one: the portable layout.
AppFolders portableAppFolders(const QString& folder);

// The running program's folders: its own folder, and the user's application data folder.
AppFolders runningAppFolders();

// Creates the work folder if it is missing and makes it the current folder.
IoStatus enterWorkFolder(const AppFolders& folders);
