// The engine's reading of a project file and its command line, the refusal of folder values that
// leave the working folder, and the log's guard against crawled text.
#include "crawl/CrawlLog.h"
#include "crawl/EngineConfig.h"
#include "EngineOptions.h"

#include "settings/ProjectFileWriter.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Turns project file text and argument lists into the engine's settings and checks the outcome;
// every input is a string held in memory. Settings written by buildProjectFileText go back through
// engineConfigFromText, and engineConfigProblems then judges the result. Reading succeeds even for
// bad values, so the judging is a separate call. folderValueProblem, parseCommandLine and
// logSafeText are called directly, mostly with table rows. The tests share no state and can run in
// any order.
class TestEngineConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheJobManagersProjectFile();
    void engineLinesDefaultToTheFixedValues();
    // Qt Test calls the slot named like a test plus _data first, then the test once for each row.
    // Only the names bind the two, so rename them together.
    void folderValues_data();
    void folderValues();
    void commandLine_data();
    void commandLine();
    void logTextCannotHoldThePhraseOrBreakLines_data();
    void logTextCannotHoldThePhraseOrBreakLines();
};

// A round trip: the writer's text is the reader's input, so a key spelled differently on either
// side shows up here as a lost value.
void TestEngineConfig::readsTheJobManagersProjectFile()
{
    const ProductIdentity identity = productIdentity();
    ProjectSettings settings = defaultProjectSettings(identity);
    settings.ProjectName = u"shop"_s;
    settings.StartURL = u"http://shop.example/"_s;
    settings.IgnoreURLsString = u"\\.pdf$"_s;
    settings.UseURLQueryStrings = true;
    settings.CheckSiteExternalLinks = false;
    // The index counts from 0, so the reader must come back with entries.at(1), the second agent.
    settings.UserAgent.selected = 1;
    settings.TOCPrefix = u"Shop: "_s;
    const EngineConfig config = engineConfigFromText(buildProjectFileText(settings, identity));
    QCOMPARE(config.project.StartURL, settings.StartURL);
    QCOMPARE(config.project.IgnoreURLsString, settings.IgnoreURLsString);
    QVERIFY(config.project.UseURLQueryStrings);
    QVERIFY(!config.project.CheckSiteExternalLinks);
    QCOMPARE(config.userAgent(), settings.UserAgent.entries.at(1));
    // From here on the values are not set above: they come from defaults, with the project name as
    // the last part of the output folder.
    QCOMPARE(config.outputDir, u"Reports/shop"_s);
    QCOMPARE(config.logFileDir, u"Logs"_s);
    QCOMPARE(config.infoStoreDir, u"InformationStores"_s);
    QVERIFY(config.verbose && config.createLogFile && config.saveFrameSets);
    QVERIFY(engineConfigProblems(config).isEmpty());
}

void TestEngineConfig::engineLinesDefaultToTheFixedValues()
{
    // No output folder is given, so it is built from the project name, blank included. Verbose and
    // LogFileDir are given and must win over their defaults.
    const EngineConfig config = engineConfigFromText(u"[ProjectName] = a b\r\n[StartURL] = https://x.example/\r\n"
                                                     u"[Verbose] = no\r\n[LogFileDir] = Logs/engine\r\n"_s);
    QCOMPARE(config.outputDir, u"Reports/a b"_s);
    QCOMPARE(config.logFileDir, u"Logs/engine"_s);
    QVERIFY(!config.verbose);
    QVERIFY(config.createLogFile);
    QVERIFY(engineConfigProblems(config).isEmpty());

    // Exactly two problems are expected. Reports/../up goes down, back and down again without
    // leaving the working folder, so the folder rule would accept it; the name has to be refused
    // for itself.
    const EngineConfig bad = engineConfigFromText(u"[ProjectName] = ../up\r\n[StartURL] = mailto:a@b\r\n"_s);
    const QStringList problems = engineConfigProblems(bad);
    QVERIFY2(problems.size() == 2, qPrintable(problems.join(u'\n'))); // the name and the start URL
}

// Steps are judged by where they lead, not by the mere presence of "..". Reports/./a/../shop stays
// inside, while Reports/../../x goes one level down and then two up, which is outside.
void TestEngineConfig::folderValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem"); // empty: accepted
    QTest::newRow("plain") << u"Reports/shop"_s << QString();
    QTest::newRow("inner steps") << u"Reports/./a/../shop"_s << QString();
    QTest::newRow("backslashes") << u"Reports\\shop"_s << QString();
    QTest::newRow("absolute") << u"/etc"_s << u"absolute path"_s;
    QTest::newRow("UNC") << u"\\\\server\\share"_s << u"absolute path"_s;
    QTest::newRow("drive") << u"C:\\Reports"_s << u"names a drive"_s;
    // Without a slash after the colon this is no absolute path, yet it still names a drive, so it
    // needs its own check.
    QTest::newRow("drive relative") << u"c:Reports"_s << u"names a drive"_s;
    QTest::newRow("climbs") << u"../Reports"_s << u"climbs out"_s;
    QTest::newRow("climbs later") << u"Reports/../../x"_s << u"climbs out"_s;
    QTest::newRow("climbs with backslashes") << u"Reports\\..\\..\\x"_s << u"climbs out"_s;
    // One step down and one up never leaves the working folder but ends on it, which is refused as
    // well.
    QTest::newRow("working folder") << u"Reports/.."_s << u"working folder itself"_s;
    QTest::newRow("empty") << QString() << u"names no folder"_s;
    QTest::newRow("control character") << u"Rep\norts"_s << u"control character"_s;
}

void TestEngineConfig::folderValues()
{
    QFETCH(QString, value);
    QFETCH(QString, problem);
    // The key is passed in only to open the message. The rows hold just a part of the wording, so
    // the rest of it may change freely.
    const QString found = folderValueProblem(u"OutputDir"_s, value);
    if (problem.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.startsWith(u"[OutputDir] = "_s) && found.contains(problem), qPrintable(found));
}

// The action is kept as an int and cast back for comparing. The projectFile column is looked at
// only in rows that expect Crawl.
void TestEngineConfig::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("projectFile");
    QTest::newRow("job manager's") << QStringList{u"--c=my shop.ini"_s} << int(CommandLine::Action::Crawl)
                                   << u"my shop.ini"_s;
    // The quotes are part of the argument itself here, and have to be stripped from the file name.
    QTest::newRow("quoted, as from a command line")
        << QStringList{u"--c=\"my shop.ini\""_s} << int(CommandLine::Action::Crawl) << u"my shop.ini"_s;
    QTest::newRow("help wins") << QStringList{u"--c=a.ini"_s, u"--help"_s} << int(CommandLine::Action::Help)
                               << QString();
    QTest::newRow("empty name") << QStringList{u"--c="_s} << int(CommandLine::Action::Error) << QString();
    QTest::newRow("stray argument") << QStringList{u"--c=a.ini"_s, u"b.ini"_s} << int(CommandLine::Action::Error)
                                    << QString();
    QTest::newRow("switch with a value") << QStringList{u"--c=a.ini"_s, u"--no-fragment-check=1"_s}
                                         << int(CommandLine::Action::Error) << QString();
    QTest::newRow("delay out of range") << QStringList{u"--c=a.ini"_s, u"--host-delay=-1"_s}
                                        << int(CommandLine::Action::Error) << QString();
}

void TestEngineConfig::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, projectFile);
    const CommandLine command = parseCommandLine(arguments);
    QCOMPARE(int(command.action), action);
    if (command.action == CommandLine::Action::Crawl)
        QCOMPARE(command.options.projectFile, projectFile);

    // From here on nothing depends on the row, so these checks simply repeat for each one.
    const CommandLine tuned =
        parseCommandLine({u"--c=a.ini"_s, u"--timeout=7"_s, u"--connections-per-host=1"_s, u"--max-body-kib=64"_s,
                          u"--host-delay=250"_s, u"--no-fragment-check"_s});
    QCOMPARE(tuned.options.limits.transferTimeoutSeconds, 7);
    QCOMPARE(tuned.options.limits.connectionsPerHost, 1);
    // The option counts KiB and the limit counts bytes: 64 becomes 65536.
    QCOMPARE(tuned.options.limits.maxBodyBytes, 64 * 1024);
    QCOMPARE(tuned.options.limits.hostDelayMs, 250);
    QVERIFY(!tuned.options.checkFragments);
    const CommandLine plain = parseCommandLine({u"--c=a.ini"_s});
    QCOMPARE(plain.options.limits.hostDelayMs, 0);
    QVERIFY(plain.options.checkFragments);
    // --help lists every option of the table.
    const QString help = engineHelpText(u"KSW"_s);
    // The value placeholder is matched too, so renaming <ms> in the help fails here. The option
    // itself serves as the failure message.
    for (const char* option : {"--host-delay=<ms>", "--no-fragment-check", "--max-retry-after=<s>", "--quiet"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
}

// The phrase is broken by turning its two blanks into underscores, which keeps the letter case and
// the text's length.
void TestEngineConfig::logTextCannotHoldThePhraseOrBreakLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");
    QTest::newRow("phrase") << u"Title: Crawl of project x 1 second."_s << u"Title: Crawl_of_project x 1 second."_s;
    QTest::newRow("other case") << u"cRAWL OF PROJECT"_s << u"cRAWL_OF_PROJECT"_s;
    QTest::newRow("twice, overlapping words")
        << u"Crawl of project Crawl of project"_s << u"Crawl_of_project Crawl_of_project"_s;
    // Each line break character becomes one blank, so CR LF gives two. The phrase right after the
    // break must still be caught.
    QTest::newRow("line breaks") << u"a\r\nCrawl of project b"_s << u"a  Crawl_of_project b"_s;
    QTest::newRow("unicode line separator") << u"a\u2028b"_s << u"a b"_s;
    // The match does not stop at word ends, since the phrase is contained in the longer word all
    // the same.
    QTest::newRow("inside a longer word") << u"Crawl of projection"_s << u"Crawl_of_projection"_s;
    QTest::newRow("harmless") << u"Crawl of the project"_s << u"Crawl of the project"_s;
}

void TestEngineConfig::logTextCannotHoldThePhraseOrBreakLines()
{
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(logSafeText(text), safe);
}

// Makes a main() with a core application and no GUI. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestEngineConfig)
#include "tst_engineconfig.moc"
