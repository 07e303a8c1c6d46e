#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The saved projects are the project files in the application folder; a project's catalogue entry is
// derived from its file name. No index is kept: every listing reads the folder afresh.

// The entry a file name gives, if the file counts as a project: the name lower-cased must end in
// ".ini" and be neither "defaultconfiguration.ini" nor ".ini" alone; the entry is that lower-cased
// name with every ".ini" removed (so "My.ini.old.INI" gives "my.old", and ".ini.ini" the empty entry).
std::optional<QString> catalogueEntryForFileName(const QString& fileName);

// The entries of the files directly in folder (not of sub-folders), in the order in which the file
// system enumerates the folder: no sorting, trimming or removal of duplicates. A folder that cannot
// be read gives no entries.
QStringList listProjectFiles(const QString& folder);

// The project file an entry names: folder + "/" + entry + ".ini". Entries are lower case, but a
// case-sensitive file system keeps the case the file was saved with, so where that exact file is
// absent, the one file of the folder whose name matches it when both are lower-cased is taken
// (the first by name when several do). Where none matches, the exact path is returned all the same,
// and opening it fails.
QString projectFilePathForEntry(const QString& folder, const QString& entry);
