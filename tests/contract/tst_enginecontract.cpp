/*
 * Compares what EngineContract builds with literals spelled out here: command lines, file names
 * and paths, project file keys, durations in words and the closing log sentence. Qt Test runs each
 * slot ending in _data first, then the slot of the same name without it once for each row, which
 * QFETCH reads by column name. The last test hands a finished sentence to the log summary code, so
 * writer and reader are held to the same wording.
 */
#include "contract/EngineContract.h"
#include "run/LogSummary.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestEngineContract : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsTheEngineWithTheProjectFile_data();
    void startsTheEngineWithTheProjectFile();
    void namesTheFilesBothSidesUse();
    void projectFileKeysAreReadInAnyCase();
    void timeTakenInWords_data();
    void timeTakenInWords();
    void projectTokenIsOneWord_data();
    void projectTokenIsOneWord();
    void summarySentenceReadsBackAsCompleted();
};

void TestEngineContract::startsTheEngineWithTheProjectFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("commandLine");
    QTest::newRow("plain") << u"Intranet"_s << u"C:\\PROGRA~1\\KESTROW\\KSW.exe --c=\"Intranet.ini\""_s;
    QTest::newRow("blanks") << u"my shop"_s << u"C:\\PROGRA~1\\KESTROW\\KSW.exe --c=\"my shop.ini\""_s;
    QTest::newRow("empty") << QString() << u"C:\\PROGRA~1\\KESTROW\\KSW.exe --c=\".ini\""_s;
}

void TestEngineContract::startsTheEngineWithTheProjectFile()
{
    QFETCH(QString, name);
    QFETCH(QString, commandLine);
    // The list form carries no quotes, since each entry reaches the program as one argument; only
    // the single command line needs them, to keep "my shop.ini" from splitting at the blank.
    QCOMPARE(EngineContract::engineArguments(name), QStringList{u"--c="_s + name + u".ini"});
    QCOMPARE(EngineContract::engineCommandLine(u"C:\\PROGRA~1\\KESTROW"_s, name), commandLine);
}

void TestEngineContract::namesTheFilesBothSidesUse()
{
#ifdef Q_OS_WIN
    QCOMPARE(EngineContract::engineExecutableName(), u"KSW.exe"_s);
#else
    QCOMPARE(EngineContract::engineExecutableName(), u"KSW"_s);
#endif
    QCOMPARE(EngineContract::lockFilePath(u"/opt/kestrow"_s), u"/opt/kestrow/KSW.lok"_s);
    QCOMPARE(EngineContract::logPointerFileName(), u"KSW.act"_s);
    QCOMPARE(EngineContract::reportFolderPath(u"/opt/kestrow"_s, u"my shop"_s), u"/opt/kestrow/Reports/my shop"_s);
    QCOMPARE(EngineContract::reportFolderPath(u"/opt/kestrow"_s, QString()), u"/opt/kestrow/Reports/"_s);
    // The pointer's text goes into the path unchanged, line break included, so trimming it is left
    // to the caller.
    QCOMPARE(EngineContract::logPathFromPointer(u"/w"_s, u"shop-1.log\r\n"_s), u"/w/Logs/shop-1.log\r\n"_s);
    QCOMPARE(EngineContract::reportMainPage(), u"default.htm"_s);
    const auto fixed = EngineContract::fixedProjectFileLines(u"shop"_s);
    // The count is pinned, so adding or dropping a fixed line fails here until the test is changed
    // with it.
    QCOMPARE(fixed.size(), 6);
    QCOMPARE(fixed.first().key, u"OutputDir"_s);
    QCOMPARE(fixed.first().value, u"Reports/shop"_s);
}

void TestEngineContract::projectFileKeysAreReadInAnyCase()
{
    using EngineContract::ProjectFileKey;
    QCOMPARE(EngineContract::keyName(ProjectFileKey::StartURL), u"StartURL"_s);
    QVERIFY(EngineContract::isKey(u"starturl", ProjectFileKey::StartURL));
    QVERIFY(EngineContract::isKey(u"STARTURL", ProjectFileKey::StartURL));
    // One letter too many is refused: the whole key has to match, not just its start.
    QVERIFY(!EngineContract::isKey(u"starturls", ProjectFileKey::StartURL));
    QVERIFY(!EngineContract::isKey(u"baseurl", ProjectFileKey::StartURL));
    // The loop counts through the enum's values from 0, so a key placed after SaveFrameSets would
    // not be checked until this bound is moved.
    for (int i = 0; i <= int(ProjectFileKey::SaveFrameSets); ++i) {
        const auto key = ProjectFileKey(i);
        // A round trip from key to name and back; two keys whose names differed only in case could
        // not both pass.
        QVERIFY2(EngineContract::keyFromLowerCase(EngineContract::keyName(key).toLower()) == key,
                 qPrintable(EngineContract::keyName(key)));
    }
    QVERIFY(!EngineContract::keyFromLowerCase(u"comment"_s));
    QVERIFY(!EngineContract::keyFromLowerCase(u"StartURL"_s)); // callers lower-case first
}

void TestEngineContract::timeTakenInWords_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("words");
    QTest::newRow("zero") << qint64(0) << u"0 seconds"_s;
    QTest::newRow("one") << qint64(1) << u"1 second"_s;
    QTest::newRow("minute and seconds") << qint64(65) << u"1 minute 5 seconds"_s;
    QTest::newRow("whole minutes") << qint64(120) << u"2 minutes"_s;
    // 10861 seconds: 3 hours take 10800, and the 61 left are 1 minute 1 second. Parts that are
    // zero are left out, as in "2 minutes" above, except that zero itself reads "0 seconds".
    QTest::newRow("hours") << qint64(3 * 3600 + 61) << u"3 hours 1 minute 1 second"_s;
}

void TestEngineContract::timeTakenInWords()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, words);
    QCOMPARE(EngineContract::timeTakenText(seconds), words);
}

void TestEngineContract::projectTokenIsOneWord_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("token");
    QTest::newRow("plain") << u"shop"_s << u"shop"_s;
    QTest::newRow("blanks") << u"my big shop"_s << u"my_big_shop"_s;
    // Each blank character becomes an underscore of its own, so the CR LF pair gives two.
    QTest::newRow("tab and line break") << u"a\tb\r\nc"_s << u"a_b__c"_s;
    // A lone dash stands in for an empty name, so the sentence still has a word in that place.
    QTest::newRow("empty") << QString() << u"-"_s;
    QTest::newRow("dots kept") << u"www.shop.example"_s << u"www.shop.example"_s;
}

void TestEngineContract::projectTokenIsOneWord()
{
    QFETCH(QString, name);
    QFETCH(QString, token);
    QCOMPARE(EngineContract::summaryProjectToken(name), token);
    QCOMPARE(EngineContract::summarySentence(name, 65), u"Crawl of project "_s + token + u" 1 minute 5 seconds.");
}

void TestEngineContract::summarySentenceReadsBackAsCompleted()
{
    // The engine writes the sentence, the log viewer reads it (its rules: tst_logsummary).
    const QString log = u"Starting crawl\r\n"_s + EngineContract::summarySentence(u"my big shop"_s, 65) + u"\r\n";
    QCOMPARE(summaryTimeTaken(log), EngineContract::timeTakenText(65));
    // value_or turns a missing status into an empty string, so the comparison fails with both
    // texts shown instead of reading an empty optional.
    QCOMPARE(logViewForLog(log).status.value_or(QString()), completedStatusText(EngineContract::timeTakenText(65)));
}

QTEST_GUILESS_MAIN(TestEngineContract)
#include "tst_enginecontract.moc"
