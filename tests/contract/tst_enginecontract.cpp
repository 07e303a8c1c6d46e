#include "contract/EngineContract.h"
#include "platform/EcmaRegex.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestEngineContract : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsTheEngineWithTheProjectFile_data();
    void startsTheEngineWithTheProjectFile();
    void namesTheFilesBothSidesUse();
    void timeTakenInWords_data();
    void timeTakenInWords();
    void summarySentenceReadsBackAsCompleted_data();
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
    QCOMPARE(EngineContract::logPathFromPointer(u"shop-1.log\r\n"_s), u"Logs/shop-1.log\r\n"_s);
    QCOMPARE(EngineContract::reportMainPage(), u"default.htm"_s);
    const auto fixed = EngineContract::fixedProjectFileLines(u"shop"_s);
    QCOMPARE(fixed.size(), 6);
    QCOMPARE(fixed.first().key, u"OutputDir"_s);
    QCOMPARE(fixed.first().value, u"Reports/shop"_s);
}

void TestEngineContract::timeTakenInWords_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("words");
    QTest::newRow("zero") << qint64(0) << u"0 seconds"_s;
    QTest::newRow("one") << qint64(1) << u"1 second"_s;
    QTest::newRow("minute and seconds") << qint64(65) << u"1 minute 5 seconds"_s;
    QTest::newRow("whole minutes") << qint64(120) << u"2 minutes"_s;
    QTest::newRow("hours") << qint64(3 * 3600 + 61) << u"3 hours 1 minute 1 second"_s;
}

void TestEngineContract::timeTakenInWords()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, words);
    QCOMPARE(EngineContract::timeTakenText(seconds), words);
}

void TestEngineContract::summarySentenceReadsBackAsCompleted_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << u"shop"_s;
    QTest::newRow("blanks") << u"my big shop"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("dots") << u"www.shop.example"_s;
}

void TestEngineContract::summarySentenceReadsBackAsCompleted()
{
    // The log viewer's summary pattern must find exactly the time taken in the engine's sentence.
    QFETCH(QString, name);
    const QString log = u"Starting crawl\r\n"_s + EngineContract::summarySentence(name, 65) + u"\r\n";
    QVERIFY(log.contains(EngineContract::completionPhrase()));
    const RegexReplaceResult summary =
        regexReplace(log, u"$1"_s, u"[\\s|\\w|\\W|\\S]+Crawl of project [^\\s]+ ([^\\.]+)\\.[\\s|\\w|\\W|\\S]+"_s, true, true);
    QVERIFY(summary.ok());
    QCOMPARE(summary.text, u"1 minute 5 seconds"_s);
}

QTEST_GUILESS_MAIN(TestEngineContract)
#include "tst_enginecontract.moc"
