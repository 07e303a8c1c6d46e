/*
 * Checks how the text of a project file changes settings that already hold values, and that saved
 * settings survive being read back. A load starts from the defaults plus a leftover TOC prefix and
 * changes the fields whose lines it recognises, so every expectation is the starting point with a
 * few edits. The first table feeds raw bytes to the reader, and the second sends settings through
 * the writer and then the reader. Failed reads must return a status.
 */
#include "settings/ProjectFileReader.h"

#include "contract/EngineContract.h"
#include "settings/ProjectFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The settings a load starts from: the reset's defaults, with a TOC prefix left from before.
ProjectSettings startingPoint()
{
    ProjectSettings s = defaultProjectSettings(productIdentity());
    // The leftover value tells a file without a TOCPrefix line, which keeps it, from one with an
    // empty line, which clears it.
    s.TOCPrefix = u"before"_s;
    return s;
}

// Builds an expected result from a fresh starting point, so each row spells out just the fields
// its file should alter.
ProjectSettings changed(const std::function<void(ProjectSettings&)>& change)
{
    ProjectSettings s = startingPoint();
    change(s);
    return s;
}

} // namespace

class TestProjectFileReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Gives each data row an empty directory of its own, so the file name p.ini can be used again
    // for every row.
    void init();
    void appliesTheReaderRules_data();
    void appliesTheReaderRules();
    void roundTripGivesTheSameSettings_data();
    void roundTripGivesTheSameSettings();
    void unreadableFileIsAnError();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProjectFileReader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestProjectFileReader::appliesTheReaderRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<ProjectSettings>("expected");

    const ProjectSettings unchanged = startingPoint();
    QTest::newRow("empty file") << QByteArray() << unchanged;
    QTest::newRow("header lines only") << QByteArray("#Kestrow 3.2\r\n#http://x\r\n") << unchanged;
    QTest::newRow("CR LF line ends") << QByteArray("#h\r\n[ProjectName] = shop\r\n[StartURL] = http://s/\r\n")
                                     << changed([](auto& s) {
                                            s.ProjectName = u"shop"_s;
                                            s.StartURL = u"http://s/"_s;
                                        });
    // A carriage return ends a line without a line feed, and the last line counts even though
    // nothing ends it.
    QTest::newRow("CR alone ends a line") << QByteArray("[ProjectName] = a\r[BaseURL] = b") << changed([](auto& s) {
        s.ProjectName = u"a"_s;
        s.BaseURL = u"b"_s;
    });
    // Without a carriage return the whole content is one line. It starts with #, so the setting
    // inside it is not seen.
    QTest::newRow("LF alone does not end a line, header first")
        << QByteArray("#Kestrow 3.2\n[ProjectName] = shop\n") << unchanged;
    // Again a single line, but it starts with a setting: all that follows the first separator
    // becomes the project name, line feeds included.
    QTest::newRow("LF alone does not end a line, setting first")
        << QByteArray("[ProjectName] = a\n[StartURL] = b\n")
        << changed([](auto& s) { s.ProjectName = u"a\n[StartURL] = b\n"_s; });
    QTest::newRow("blanks before bracket")
        << QByteArray("   [ProjectName] = a\r\n") << changed([](auto& s) { s.ProjectName = u"a"_s; });
    // Blanks before the bracket are dropped, as the row above shows, but a tab is not, so this key
    // matches no setting.
    QTest::newRow("tab before bracket stays in key") << QByteArray("\t[ProjectName] = a\r\n") << unchanged;
    QTest::newRow("blanks inside brackets") << QByteArray("[ ProjectName ] = a\r\n") << unchanged;
    QTest::newRow("key in capitals") << QByteArray("[PROJECTNAME] = a\r\n")
                                     << changed([](auto& s) { s.ProjectName = u"a"_s; });
    // The separator is an equals sign with a blank on both sides; the line is ignored if either is
    // missing.
    QTest::newRow("no blank after equals") << QByteArray("[ProjectName] =a\r\n") << unchanged;
    QTest::newRow("no blanks around equals") << QByteArray("[ProjectName]=a\r\n") << unchanged;
    // The line is split at the first separator, so a later one belongs to the value.
    QTest::newRow("value holding separator")
        << QByteArray("[IgnoreURLsString] = a = b\r\n") << changed([](auto& s) { s.IgnoreURLsString = u"a = b"_s; });
    // Trimming takes the blanks at both ends and stops at the tab, which therefore stays together
    // with the blank before it.
    QTest::newRow("values trimmed of blanks only")
        << QByteArray("[StartURL] =   http://s/ \t  \r\n") << changed([](auto& s) { s.StartURL = u"http://s/ \t"_s; });
    QTest::newRow("empty value") << QByteArray("[TOCPrefix] = \r\n") << changed([](auto& s) { s.TOCPrefix.clear(); });
    QTest::newRow("bracket alone does not stop the load")
        << QByteArray("[\r\n[ProjectName] = a\r\n") << changed([](auto& s) { s.ProjectName = u"a"_s; });
    // The writer puts these lines in the file, but no setting is read from them, whatever their
    // values are.
    QTest::newRow("fixed engine lines change nothing")
        << QByteArray("[OutputDir] = Reports/x\r\n[Verbose] = no\r\n[LogFileDir] = L\r\n[CreateLogFile] = no\r\n"
                      "[InfoStoreDir] = I\r\n[SaveFrameSets] = no\r\n")
        << unchanged;
    // The value must be exactly yes in lower case, so Yes does nothing. Once the tick is on, a
    // later no does not take it off again.
    QTest::newRow("on-only ticks") << QByteArray("[UseURLQueryStrings] = Yes\r\n[CaseSensitiveServer] = yes\r\n"
                                                 "[CaseSensitiveServer] = no\r\n")
                                   << changed([](auto& s) { s.CaseSensitiveServer = true; });
    // The reverse of the row above: no turns a tick off and a later yes does not turn it on. NO in
    // capitals is not recognised, so the external links tick stays on.
    QTest::newRow("off-only ticks")
        << QByteArray("[CheckSiteInternalLinks] = no\r\n[CheckSiteInternalLinks] = yes\r\n"
                      "[CheckSiteExternalLinks] = NO\r\n[UseRobotsMetaTag] = no\r\n[UseRobotsTextFile] = no\r\n")
        << changed([](auto& s) {
               s.CheckSiteInternalLinks = false;
               s.UseRobotsMetaTag = false;
               s.UseRobotsTextFile = false;
           });
    // The value is compared with no exactly, so even No counts as on.
    QTest::newRow("HTML Help output: any value but no turns it on")
        << QByteArray("[HTMLHelpOutput] = No\r\n") << changed([](auto& s) { s.HTMLHelpOutput = true; });
    // The empty value turns the output on and the second line turns it off again, which brings
    // back the default.
    QTest::newRow("HTML Help output: last line wins")
        << QByteArray("[HTMLHelpOutput] = \r\n[HTMLHelpOutput] = no\r\n") << unchanged;
    // The help program is taken from its line even though no HTMLHelpOutput line turns the output
    // on.
    QTest::newRow("display type books in any case")
        << QByteArray("[HTMLHelpDisplayType] = bOOkS\r\n[HTMLHelpProg] = /usr/bin/chmcmd\r\n") << changed([](auto& s) {
               s.HTMLHelpDisplayType.selected = 1;
               s.HTMLHelpProg = u"/usr/bin/chmcmd"_s;
           });
    // Books selects entry 1, then the unknown value Book puts the selection back to entry 0
    // instead of keeping it.
    QTest::newRow("display type other value") << QByteArray("[HTMLHelpDisplayType] = Books\r\n"
                                                            "[HTMLHelpDisplayType] = Book\r\n")
                                              << unchanged;
    // The value Nope after yes leaves the search facility on.
    QTest::newRow("search facility yes, then other value")
        << QByteArray("[CreateJavaScriptSearchFacility] = yes\r\n[CreateJavaScriptSearchFacility] = Nope\r\n")
        << changed([](auto& s) { s.CreateJavaScriptSearchFacility = true; });
    QTest::newRow("user agent found ignoring case")
        << QByteArray("[UserAgent] = MOZILLA/4.0 (compatible; MSIE 6.0; Windows NT 5.1)\r\n")
        << changed([](auto& s) { s.UserAgent.selected = 7; });
    // The default list has entries 0 to 13, so the unknown agent is added as entry 14, trimmed of
    // its trailing blanks. The second line moves the selection to a listed agent, and the third
    // finds the added one ignoring case and selects it again without a second copy.
    QTest::newRow("unknown user agent appended once and selected")
        << QByteArray("[UserAgent] = Kestrow 3.1 (http://old)  \r\n[UserAgent] = Mozilla/2.01 (Macintosh; U; PPC)\r\n"
                      "[UserAgent] = kestrow 3.1 (HTTP://OLD)\r\n")
        << changed([](auto& s) {
               s.UserAgent.entries.append(u"Kestrow 3.1 (http://old)"_s);
               s.UserAgent.selected = 14;
           });
    // An empty agent is not in the list either, so it is added and selected like any other unknown
    // text.
    QTest::newRow("empty user agent appended") << QByteArray("[UserAgent] = \r\n") << changed([](auto& s) {
        s.UserAgent.entries.append(QString());
        s.UserAgent.selected = 14;
    });
    // The bytes before the first bracket spoil that key, so ProjectName stays empty. In the second
    // line the invalid byte becomes U+FFFD and the zero byte is kept inside the value.
    static const char binary[] = "\x00\xff\xfe[ProjectName] = a\r\n[BaseURL] = \xff\x00z\r\n";
    // The explicit size carries the content past its zero bytes; subtracting one leaves out the
    // terminator that ends the literal.
    QTest::newRow("binary bytes") << QByteArray(binary, sizeof binary - 1)
                                  << changed([](auto& s) { s.BaseURL = u"\ufffd\u0000z"_s; });
    // The two bytes c3 a9 must come out as the single character é.
    QTest::newRow("non-ASCII in the system code page")
        << QByteArray("[ProjectName] = caf\xc3\xa9\r\n") << changed([](auto& s) { s.ProjectName = u"caf\u00e9"_s; });
}

void TestProjectFileReader::appliesTheReaderRules()
{
    QFETCH(QByteArray, content);
    QFETCH(ProjectSettings, expected);

    const QString path = m_dir->filePath(u"p.ini"_s);
    QFile file(path);
    // Opened without the Text flag, so the row's line ends reach the file exactly as written.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    // Closing flushes the data, which has to be on disk before the reader opens the same path.
    file.close();

    ProjectSettings settings = startingPoint();
    // An empty status means the file was read, even when no line in it was recognised.
    QVERIFY(!readProjectFile(path, settings));
    QCOMPARE(settings, expected);
}

void TestProjectFileReader::roundTripGivesTheSameSettings_data()
{
    QTest::addColumn<ProjectSettings>("saved");
    QTest::addColumn<ProjectSettings>("expected");

    const ProductIdentity id = productIdentity();
    // Sets fields away from their defaults, so that a field lost on the way shows up as a
    // difference from the starting point.
    ProjectSettings everything = defaultProjectSettings(id);
    everything.ProjectName = u"Intranet site"_s;
    everything.StartURL = u"http://intranet.example/start.htm"_s;
    everything.BaseURL = u"http://intranet.example/"_s;
    // The value holds the separator itself, so reading it back depends on splitting at the first
    // one.
    everything.IgnoreURLsString = u"\\?(print|sort)=[a-z]+ = x"_s;
    everything.UseURLQueryStrings = true;
    everything.CaseSensitiveServer = true;
    everything.UseRobotsTextFile = false;
    everything.UseRobotsMetaTag = false;
    everything.CheckSiteInternalLinks = false;
    everything.CheckSiteExternalLinks = false;
    everything.HTMLHelpOutput = true;
    everything.HTMLHelpProg = u"/usr/bin/chmcmd"_s;
    everything.HTMLHelpDisplayType.selected = 1;
    everything.CreateJavaScriptSearchFacility = true;
    // The last of the 14 built-in agents.
    everything.UserAgent.selected = 13;
    everything.TOCPrefix = u"Intranet: "_s;
    ProjectSettings everythingBack = everything;
    everythingBack.TOCPrefix = u"Intranet:"_s; // trailing blank is trimmed
    QTest::newRow("every field changed") << everything << everythingBack;

    // Turns the HTML Help output off but keeps a changed program and display type, to show which
    // values are then left out of the file.
    ProjectSettings noHelp = everything;
    noHelp.HTMLHelpOutput = false;
    noHelp.TOCPrefix.clear();
    ProjectSettings noHelpBack = noHelp;
    noHelpBack.HTMLHelpProg = defaultHTMLHelpProg(); // not carried without HTML Help output
    noHelpBack.HTMLHelpDisplayType.selected = 0;
    noHelpBack.TOCPrefix = u"before"_s; // no line: the prefix shown before stays
    QTest::newRow("HTML Help off, no prefix") << noHelp << noHelpBack;

    // The added agent is missing from the list the load starts with, so the reader must append it
    // at the same place, 14. The prefix is set to the leftover value so that one object can serve
    // as both input and expectation.
    ProjectSettings otherAgent = defaultProjectSettings(id);
    otherAgent.ProjectName = u"agent"_s;
    otherAgent.UserAgent.entries.append(u"Kestrow 3.1 (http://old)"_s);
    otherAgent.UserAgent.selected = 14;
    otherAgent.TOCPrefix = u"before"_s;
    QTest::newRow("appended user agent comes back") << otherAgent << otherAgent;
}

void TestProjectFileReader::roundTripGivesTheSameSettings()
{
    QFETCH(ProjectSettings, saved);
    QFETCH(ProjectSettings, expected);

    QVERIFY(!saveProjectFile(m_dir->path(), saved, productIdentity()));

    ProjectSettings loaded = startingPoint();
    // Finds the saved file through the contract's own file name function, so writer and reader
    // must agree on the name.
    QVERIFY(!readProjectFile(m_dir->filePath(EngineContract::projectFileName(saved.ProjectName)), loaded));
    QCOMPARE(loaded, expected);
}

void TestProjectFileReader::unreadableFileIsAnError()
{
    ProjectSettings settings = startingPoint();
    const QString missing = m_dir->filePath(u"vanished.ini"_s);
    const IoStatus status = readProjectFile(missing, settings);
    QVERIFY(status);
    QCOMPARE(status->path, missing);
    // A failed read must not leave an empty file behind.
    QVERIFY(!QFile::exists(missing));

    // A folder exists at this path but cannot be read as a file, which must also give a status.
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder.ini"_s));
    QVERIFY(readProjectFile(m_dir->filePath(u"folder.ini"_s), settings));
    // After two failed reads the settings are still those of the starting point, so a failure
    // changes nothing.
    QCOMPARE(settings, startingPoint());
}

QTEST_GUILESS_MAIN(TestProjectFileReader)
#include "tst_projectfilereader.moc"
