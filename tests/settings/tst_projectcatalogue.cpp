/*
 * Checks how project files in a folder become catalogue entries and how an entry is turned back
 * into a file path. An entry is the lower-cased file name with its .ini parts removed, so several
 * files can share one entry and the way back needs its own rules. Each test runs in a fresh
 * temporary directory that init makes. The listing order is compared with an enumeration done
 * outside Qt.
 */
#include "settings/ProjectCatalogue.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>

using namespace Qt::StringLiterals;

namespace {

// Makes a small file for the catalogue to find. A failed QVERIFY2 returns from this helper and not
// from the test that called it, so that test carries on with the failure already recorded.
void createFile(const QString& path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("[ProjectName] = x\r\n");
}

// The folder's regular files in the order the operating system enumerates them, read with the POSIX
// calls rather than Qt's, so that the order the catalogue keeps is checked against an outside source.
QStringList filesInEnumerationOrder(const QString& folder)
{
    QStringList names;
    // POSIX takes the name as bytes, so it is encoded the way Qt encodes file names, and the names
    // read below are decoded the same way.
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        // The type test drops subfolders as well as the . and .. entries, which readdir also
        // returns.
        if (entry->d_type == DT_REG)
            names.append(QFile::decodeName(entry->d_name));
    }
    closedir(dir);
    return names;
}

} // namespace

class TestProjectCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void entryForFileName_data();
    void entryForFileName();
    void listsOwnFilesInEnumerationOrder();
    void keepsDuplicateEntries();
    void folderWithoutProjectsGivesNoEntries();
    void resolvesEntryToFile_data();
    void resolvesEntryToFile();

private:
    // Holds the directory of the current test; replacing the pointer deletes the previous
    // directory with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProjectCatalogue::init()
{
    // QtTest calls init before each test function and each data row, so files made for one row
    // cannot show up in the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestProjectCatalogue::entryForFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("entry");

    QTest::newRow("plain") << u"shop.ini"_s << true << u"shop"_s;
    QTest::newRow("upper-case extension") << u"Shop.INI"_s << true << u"shop"_s;
    QTest::newRow("mixed-case extension") << u"x.InI"_s << true << u"x"_s;
    // This name ends in .ini like a project file but is left out of the list, and the next row
    // shows that case does not matter.
    QTest::newRow("never listed") << u"defaultconfiguration.ini"_s << false << QString();
    QTest::newRow("never listed in any case") << u"DefaultConfiguration.INI"_s << false << QString();
    // Nothing stands before the extension, so the file is not taken for a project.
    QTest::newRow("extension alone") << u".ini"_s << false << QString();
    QTest::newRow("extension alone upper case") << u".INI"_s << false << QString();
    QTest::newRow("shorter than the extension") << u"ini"_s << false << QString();
    QTest::newRow("other extension") << u"notes.txt"_s << false << QString();
    QTest::newRow("ini not last") << u"site.ini.bak"_s << false << QString();
    // Both occurrences go, not just the last: a.ini.ini gives a, the same entry that a.ini gives.
    QTest::newRow("every .ini removed") << u"a.ini.ini"_s << true << u"a"_s;
    QTest::newRow(".ini removed in the middle") << u"my.ini.old.ini"_s << true << u"my.old"_s;
    // The name is longer than the extension, so it is listed, even though removing both parts
    // leaves an empty entry.
    QTest::newRow("nothing left") << u".ini.ini"_s << true << QString();
    // The excluded name is compared with the whole file name before any .ini is removed; here the
    // result equals that name without its extension and is still listed.
    QTest::newRow("only the exact never-listed name")
        << u"defaultconfiguration.ini.ini"_s << true << u"defaultconfiguration"_s;
    QTest::newRow("blanks kept") << u" my shop .ini"_s << true << u" my shop "_s;
    // Removing .ini from a.i.inini.ini joins a.i and ni into a.ini. That new .ini stays, because
    // the text is not searched again.
    QTest::newRow("removal is one pass") << u"a.i.inini.ini"_s << true << u"a.ini"_s;
    QTest::newRow("non-ASCII lower-cased") << u"\u00c9T\u00c9.Ini"_s << true << u"\u00e9t\u00e9"_s;
}

void TestProjectCatalogue::entryForFileName()
{
    QFETCH(QString, fileName);
    QFETCH(bool, listed);
    QFETCH(QString, entry);

    const std::optional<QString> actual = catalogueEntryForFileName(fileName);
    QCOMPARE(actual.has_value(), listed);
    if (listed)
        QCOMPARE(*actual, entry);
}

void TestProjectCatalogue::listsOwnFilesInEnumerationOrder()
{
    // Maps each file name to the entry expected for it. The hash has no useful order, so the
    // expected list is built from the folder's enumeration further down.
    const QHash<QString, QString> projects = {
        {u"Shop.INI"_s, u"shop"_s},
        {u"b.ini"_s, u"b"_s},
        {u"Intranet.ini"_s, u"intranet"_s},
        {u"z.ini"_s, u"z"_s},
        {u"a.ini.ini"_s, u"a"_s},
        {u"my.ini.old.ini"_s, u"my.old"_s},
        {u".hidden.ini"_s, u".hidden"_s},
        {u"m.ini"_s, u"m"_s},
        {u"c.ini"_s, u"c"_s},
    };
    for (const QString& name : projects.keys())
        createFile(m_dir->filePath(name));
    // None of these may be listed: another extension, .ini not at the end, the excluded name, and
    // the extension alone.
    for (const QString& other : {u"notes.txt"_s, u"site.ini.bak"_s, u"DefaultConfiguration.ini"_s, u".INI"_s})
        createFile(m_dir->filePath(other));
    // A folder named like a project, with a project inside it: neither is listed.
    QVERIFY(QDir(m_dir->path()).mkpath(u"folder.ini"_s));
    createFile(m_dir->filePath(u"folder.ini/inner.ini"_s));

    // Walks the files in system order and keeps those that are projects, which gives the entries
    // in the order the catalogue must return.
    QStringList expected;
    for (const QString& name : filesInEnumerationOrder(m_dir->path())) {
        if (projects.contains(name))
            expected.append(projects.value(name));
    }
    // Without this check, a file missed by the enumeration would shorten the expected list
    // unnoticed.
    QCOMPARE(expected.size(), projects.size());
    QCOMPARE(listProjectFiles(m_dir->path()), expected);
}

void TestProjectCatalogue::keepsDuplicateEntries()
{
    // Needs a file system that tells a.ini from A.INI. All three names give the entry a, so the
    // expected list is the same in whatever order they are enumerated.
    for (const QString& name : {u"a.ini"_s, u"A.INI"_s, u"a.ini.ini"_s})
        createFile(m_dir->filePath(name));
    QCOMPARE(listProjectFiles(m_dir->path()), (QStringList{u"a"_s, u"a"_s, u"a"_s}));
}

void TestProjectCatalogue::folderWithoutProjectsGivesNoEntries()
{
    QVERIFY(listProjectFiles(m_dir->path()).isEmpty());
    createFile(m_dir->filePath(u"notes.txt"_s));
    QVERIFY(listProjectFiles(m_dir->path()).isEmpty());
    // A folder that does not exist gives an empty list, just like one without projects.
    QVERIFY(listProjectFiles(m_dir->filePath(u"missing"_s)).isEmpty());
}

void TestProjectCatalogue::resolvesEntryToFile_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");

    // Shop.ini would match too when case is ignored, but the file with the exact name goes first.
    QTest::newRow("exact file") << QStringList{u"shop.ini"_s, u"Shop.ini"_s} << u"shop"_s << u"shop.ini"_s;
    QTest::newRow("saved with capitals") << QStringList{u"Intranet.ini"_s} << u"intranet"_s << u"Intranet.ini"_s;
    QTest::newRow("upper-case extension") << QStringList{u"Shop.INI"_s} << u"shop"_s << u"Shop.INI"_s;
    // Neither file has the exact name, so the first by name is taken: capital N sorts before small
    // n, which puts INTRANET.ini ahead of Intranet.ini.
    QTest::newRow("several matches: first by name")
        << QStringList{u"Intranet.ini"_s, u"INTRANET.ini"_s} << u"intranet"_s << u"INTRANET.ini"_s;
    // a.ini.ini is listed as "a", which names a.ini: absent, so opening it fails.
    QTest::newRow("listed from a longer name") << QStringList{u"A.ini.ini"_s} << u"a"_s << u"a.ini"_s;
    // With no match at all, the result is still a path, built from the entry plus .ini.
    QTest::newRow("vanished file") << QStringList{} << u"gone"_s << u"gone.ini"_s;
    // The folder proj.ini has the exact name but is no file, so the search goes on to Proj.ini.
    QTest::newRow("folder of the exact name")
        << QStringList{u"Proj.ini"_s, u"proj.ini/"_s} << u"proj"_s << u"Proj.ini"_s;
}

void TestProjectCatalogue::resolvesEntryToFile()
{
    QFETCH(QStringList, files);
    QFETCH(QString, entry);
    QFETCH(QString, expected);

    for (const QString& name : files) {
        // A trailing slash in the row's data marks a folder to create instead of a file.
        if (name.endsWith(u'/'))
            QVERIFY(QDir(m_dir->path()).mkpath(name));
        else
            createFile(m_dir->filePath(name));
    }
    QCOMPARE(projectFilePathForEntry(m_dir->path(), entry), m_dir->path() + u'/' + expected);
}

QTEST_GUILESS_MAIN(TestProjectCatalogue)
#include "tst_projectcatalogue.moc"
