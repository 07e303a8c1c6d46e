/*
 * Checks the exact text written for a project and how that text reaches the work folder. The text
 * tests start from the full list of lines of one default project and patch single lines by
 * position, so the order of that list matters to every row. The saving tests use a fresh temporary
 * directory and look at what is left on disk after a success, a refused name or a failed write.
 */
#include "settings/ProjectFileWriter.h"
#include "settings/ProjectName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The lines of a default project named Intranet, before the CR LF that ends each one.
QStringList intranetLines(const ProductIdentity& id)
{
    // The rows below address these lines by index: 0 and 1 are the header, 2 to 5 the texts, 6 to
    // 11 the ticks, 12 the HTML Help output, 13 the search facility and 14 the user agent. Adding
    // or moving a line here shifts those numbers.
    return {
        u"#Kestrow 3.2"_s,
        u"#"_s + id.ProductPageURL,
        u"[ProjectName] = Intranet"_s,
        u"[StartURL] = "_s,
        u"[BaseURL] = "_s,
        u"[IgnoreURLsString] = "_s,
        u"[UseURLQueryStrings] = no"_s,
        u"[CaseSensitiveServer] = no"_s,
        u"[CheckSiteInternalLinks] = yes"_s,
        u"[CheckSiteExternalLinks] = yes"_s,
        u"[UseRobotsMetaTag] = yes"_s,
        u"[UseRobotsTextFile] = yes"_s,
        u"[HTMLHelpOutput] = no"_s,
        u"[CreateJavaScriptSearchFacility] = no"_s,
        u"[UserAgent] = Kestrow 3.2 ("_s + id.ProductPageURL + u')',
        u"[OutputDir] = Reports/Intranet"_s,
        u"[Verbose] = yes"_s,
        u"[LogFileDir] = Logs"_s,
        u"[CreateLogFile] = yes"_s,
        u"[InfoStoreDir] = InformationStores"_s,
        u"[SaveFrameSets] = yes"_s,
    };
}

// Ends every line with CR LF, the last one included, because the file text is compared as a whole.
QString joinWithCrLf(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + u"\r\n";
    return text;
}

} // namespace

class TestProjectFileWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void buildsTheFileText_data();
    void buildsTheFileText();
    void savesInTheWorkFolderAndReplaces();
    void refusesNamesThatAreNoFileNames_data();
    void refusesNamesThatAreNoFileNames();
    void reportsWriteFailuresAndKeepsOldFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProjectFileWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestProjectFileWriter::cleanup()
{
    // Deletes the directory as soon as a test or data row ends, whether it passed or failed.
    m_dir.reset();
}

void TestProjectFileWriter::buildsTheFileText_data()
{
    QTest::addColumn<ProjectSettings>("settings");
    QTest::addColumn<QStringList>("lines");

    const ProductIdentity id = productIdentity();
    ProjectSettings intranet = defaultProjectSettings(id);
    intranet.ProjectName = u"Intranet"_s;
    QTest::newRow("worked example") << intranet << intranetLines(id);

    ProjectSettings books = intranet;
    books.HTMLHelpOutput = true;
    books.HTMLHelpDisplayType.selected = 1;
    QStringList booksLines = intranetLines(id);
    booksLines.replace(12, u"[HTMLHelpOutput] = yes"_s);
    booksLines.insert(13, u"[HTMLHelpProg] = C:/Progra~1/HTMLHe~1/hhc.exe"_s);
    booksLines.insert(14, u"[HTMLHelpDisplayType] = Books"_s);
    QTest::newRow("HTML Help with Books") << books << booksLines;

    ProjectSettings flipped = intranet;
    flipped.StartURL = u"http://intranet.example/"_s;
    flipped.IgnoreURLsString = u" a = b "_s;
    flipped.UseURLQueryStrings = true;
    flipped.CaseSensitiveServer = true;
    flipped.CheckSiteInternalLinks = false;
    flipped.CheckSiteExternalLinks = false;
    flipped.UseRobotsMetaTag = false;
    flipped.UseRobotsTextFile = false;
    flipped.CreateJavaScriptSearchFacility = true;
    flipped.UserAgent.selected = 3;
    // A prefix of one blank is not empty, so it still gets its line, whereas the default project
    // has none.
    flipped.TOCPrefix = u" "_s;
    QStringList flippedLines = intranetLines(id);
    flippedLines[3] = u"[StartURL] = http://intranet.example/"_s;
    flippedLines[5] = u"[IgnoreURLsString] =  a = b "_s;
    // Swaps yes and no through a third spelling: yes becomes YES, no becomes yes, then YES becomes
    // no. With two plain replacements, a line changed by the first would be changed back by the
    // second.
    for (int i = 6; i <= 11; ++i)
        flippedLines[i].replace(u"= yes"_s, u"= YES"_s).replace(u"= no"_s, u"= yes"_s).replace(u"= YES"_s, u"= no"_s);
    flippedLines[13] = u"[CreateJavaScriptSearchFacility] = yes"_s;
    flippedLines[14] = u"[UserAgent] = Mozilla/2.0 (compatible; MSIE 3.0; Windows 95)"_s;
    // Inserted last, so the indexes used above still hold. The prefix line comes between the user
    // agent and the output folder.
    flippedLines.insert(15, u"[TOCPrefix] =  "_s);
    QTest::newRow("every tick flipped, blank TOC prefix") << flipped << flippedLines;
}

void TestProjectFileWriter::buildsTheFileText()
{
    QFETCH(ProjectSettings, settings);
    QFETCH(QStringList, lines);
    QCOMPARE(buildProjectFileText(settings, productIdentity()), joinWithCrLf(lines));
}

void TestProjectFileWriter::savesInTheWorkFolderAndReplaces()
{
    const ProductIdentity id = productIdentity();
    ProjectSettings s = defaultProjectSettings(id);
    s.ProjectName = u"my site"_s;
    // Makes the first file the longer one, so that any of its text left behind by the second save
    // would show in the comparison.
    s.TOCPrefix = u"A much longer prefix that makes the first file longer than the second"_s;
    QVERIFY(!saveProjectFile(m_dir->path(), s, id));
    s.TOCPrefix.clear();
    QVERIFY(!saveProjectFile(m_dir->path(), s, id));

    QFile file(m_dir->filePath(u"my site.ini"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file must hold the built text in UTF-8, with nothing added or translated.
    QCOMPARE(file.readAll(), buildProjectFileText(s, id).toUtf8());
    // The project file must be the one file in the folder, so a save may not leave a temporary
    // file next to it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"my site.ini"_s});
}

void TestProjectFileWriter::refusesNamesThatAreNoFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");
    QTest::newRow("plain") << u"Intranet"_s << true;
    QTest::newRow("empty") << QString() << false;
    // Outer blanks and a dot inside the name are accepted; just the names . and .. are refused for
    // their dots.
    QTest::newRow("blanks and dots") << u" my.site "_s << true;
    QTest::newRow("non-ASCII") << u"caf\u00e9"_s << true;
    QTest::newRow("climbs out") << u"../x"_s << false;
    QTest::newRow("slash") << u"a/b"_s << false;
    QTest::newRow("backslash") << u"a\\b"_s << false;
    QTest::newRow("dot") << u"."_s << false;
    QTest::newRow("dot dot") << u".."_s << false;
    // Adds one row per refused character, each placed after a letter so that the character alone
    // decides the result.
    for (const char c : {':', '?', '*', '"', '<', '>', '|'})
        QTest::addRow("refused %c", c) << u"a"_s + QChar(QLatin1Char(c)) << false;
    QTest::newRow("control character") << u"a\tb"_s << false;
    QTest::newRow("line break") << u"a\nb"_s << false;
}

void TestProjectFileWriter::refusesNamesThatAreNoFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, usable);
    // The name check and the save are tested with the same rows, so the two cannot come to
    // disagree about a name.
    QCOMPARE(projectNameProblem(name).isEmpty(), usable);

    const ProductIdentity id = productIdentity();
    ProjectSettings s = defaultProjectSettings(id);
    s.ProjectName = name;
    const IoStatus status = saveProjectFile(m_dir->path(), s, id);
    QCOMPARE(!status.has_value(), usable);
    if (status) {
        QCOMPARE(status->path, m_dir->filePath(name + u".ini"));
        // The save passes on the text of the name check as its reason.
        QCOMPARE(status->reason, projectNameProblem(name));
        // A refused name must leave neither a file nor a folder, which matters for a/b, where a
        // folder a could have been created on the way.
        QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
        QVERIFY(QDir(m_dir->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }
    // The row ../x would land beside the directory and not in it, so the place above is checked
    // too, for every row.
    QVERIFY(!QFile::exists(m_dir->filePath(u"../x.ini"_s)));
}

void TestProjectFileWriter::reportsWriteFailuresAndKeepsOldFile()
{
    const ProductIdentity id = productIdentity();
    ProjectSettings s = defaultProjectSettings(id);

    // A name longer than file systems allow.
    s.ProjectName = QString(300, u'n');
    const IoStatus tooLong = saveProjectFile(m_dir->path(), s, id);
    QVERIFY(tooLong);
    QCOMPARE(tooLong->path, m_dir->filePath(s.ProjectName + u".ini"));
    // The wording comes from a failed file operation, so the test asks just that there is some.
    QVERIFY(!tooLong->reason.isEmpty());

    // A folder where the file should be.
    s.ProjectName = u"site"_s;
    // The name is valid, but a folder already occupies the target path, so the file cannot be put
    // there.
    QVERIFY(QDir(m_dir->path()).mkdir(u"site.ini"_s));
    QVERIFY(saveProjectFile(m_dir->path(), s, id));
    // The failed save must not have removed or replaced the folder.
    QVERIFY(QFileInfo(m_dir->filePath(u"site.ini"_s)).isDir());
}

QTEST_GUILESS_MAIN(TestProjectFileWriter)
#include "tst_projectfilewriter.moc"
