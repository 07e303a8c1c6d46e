/*
 * Turns file names into catalogue entries and entries back into file paths. The listing puts each
 * name in the folder through one test and drops those it refuses. The way back rebuilds the file
 * name and may have to search the folder again, because an entry no longer tells the case its file
 * was saved with.
 */
#include "ProjectCatalogue.h"

#include "contract/EngineContract.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView NeverListed = u"defaultconfiguration.ini";

// Files directly in folder, hidden ones included, sub-folders and their contents left out.
constexpr QDir::Filters OwnFiles = QDir::Files | QDir::Hidden;

} // namespace

std::optional<QString> catalogueEntryForFileName(const QString& fileName)
{
    static const QString suffix = EngineContract::projectFileSuffix();
    QString lower = fileName.toLower();
    if (!lower.endsWith(suffix) || lower == NeverListed || lower == suffix)
        return std::nullopt;
    lower.replace(suffix, QString());
    return lower;
}

QStringList listProjectFiles(const QString& folder)
{
    QStringList entries;
    // QDirIterator gives the file system's own order; QDir::entryList would sort.
    QDirIterator files(folder, OwnFiles);
    while (files.hasNext()) {
        files.next();
        if (std::optional<QString> entry = catalogueEntryForFileName(files.fileName()))
            entries.append(*entry);
    }
    return entries;
}

QString projectFilePathForEntry(const QString& folder, const QString& entry)
{
    const QString fileName = EngineContract::projectFileName(entry);
    const QString exactPath = folder + u'/' + fileName;
    // The exact name is tried first, so "site.ini" is taken for the entry "site" even when
    // "SITE.ini" lies beside it.
    if (QFileInfo(exactPath).isFile())
        return exactPath;

    const QString wanted = fileName.toLower();
    QStringList matches;
    QDirIterator files(folder, OwnFiles);
    while (files.hasNext()) {
        files.next();
        if (files.fileName().toLower() == wanted)
            matches.append(files.fileName());
    }
    if (matches.isEmpty())
        return exactPath;
    // Sorting makes the choice independent of the enumeration order: of "Site.ini" and "SITE.ini"
    // the second is taken, since capitals sort before small letters.
    matches.sort();
    return folder + u'/' + matches.first();
}
