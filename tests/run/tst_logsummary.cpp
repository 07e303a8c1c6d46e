/*
 * These tests follow a crawl log from the pointer file that names it to the text shown in the
 * viewer. The time-taken scan is checked twice, against a table of expected texts and against the
 * regular expression it must agree with, on both fixed and generated logs. After that come the
 * viewer's content and status line, and last the lookup of the log through KSW.act in real
 * temporary folders.
 */
#include "platform/EcmaRegex.h"
#include "run/LogSummary.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The summary as a regular-expression engine with ECMAScript options computes it: the reference.
const QString SummaryPattern = u"[\\s|\\w|\\W|\\S]+Crawl of project [^\\s]+ ([^\\.]+)\\.[\\s|\\w|\\W|\\S]+"_s;

// The pattern's first and last runs take any characters, so a match spans the whole log and
// replacing it with $1 leaves the captured time alone. Without a match the log comes back
// unchanged. The first run is greedy, which makes the last fitting sentence win, and both runs
// need at least one character.
QString referenceTimeTaken(const QString& log)
{
    const RegexReplaceResult result = regexReplace(log, u"$1"_s, SummaryPattern, true, true);
    // QVERIFY2 returns without a value when it fails, which a function returning QString cannot
    // do, hence the lambda. A failure therefore doesn't stop this function, and a caller in a loop
    // has to ask currentTestFailed().
    [&] { QVERIFY2(result.ok(), qPrintable(result.error)); }();
    return result.text;
}

// Logs put together from pieces that make sentences fit or fail in every way the pattern allows.
QString generatedLog(QRandomGenerator& random)
{
    static const QStringList pieces = {
        u"Crawl of project "_s,
        u"crawl OF Project "_s,
        u"CRAWL OF PROJECT "_s,
        u"Crawl of project"_s,
        u"Crawl of  project "_s,
        u"Crawl of project\n"_s,
        u"shop"_s,
        u"my shop"_s,
        u"a.b"_s,
        u"x"_s,
        u"\U0001F600"_s,
        u"\u00e9t\u00e9"_s,
        u" "_s,
        u"  "_s,
        u"\t"_s,
        u"."_s,
        u".."_s,
        u"\r\n"_s,
        u"\n"_s,
        u"\r"_s,
        u"95 seconds"_s,
        u"1 minute 5 seconds"_s,
        u"Done"_s,
        u"Starting crawl"_s,
        u"$1"_s,
    };
    QString log;
    // The upper bound is exclusive, so a log has 1 to 15 pieces.
    const int count = random.bounded(1, 16);
    for (int i = 0; i < count; ++i)
        log += pieces.at(random.bounded(qsizetype(pieces.size())));
    return log;
}

// The file is closed when the function returns, so the bytes are flushed before the code under
// test reads them. Empty bytes still make a file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

using Status = std::optional<QString>;

} // namespace

class TestLogSummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void takesTheTimeFromTheLastFittingSentence_data();
    void takesTheTimeFromTheLastFittingSentence();
    void agreesWithTheRegexOnGeneratedLogs();
    void scansLongLogsInOnePass();
    void buildsTheViewerContent_data();
    void buildsTheViewerContent();
    void readsTheLogThePointerNames_data();
    void readsTheLogThePointerNames();
};

void TestLogSummary::takesTheTimeFromTheLastFittingSentence_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("expected"); // a null text: the whole log

    const QString whole;
    // The blank after "shop" ends the name, and the time runs from there up to the full stop.
    QTest::newRow("worked example") << u"Starting crawl\r\nCrawl of project shop finished in 95 seconds.\r\nDone\r\n"_s
                                    << u"finished in 95 seconds"_s;
    QTest::newRow("last fitting sentence") << u"x Crawl of project a 1 s. Crawl of project b 2 s. y"_s << u"2 s"_s;
    // The sentence for b has no full stop, so the search falls back to the one for a.
    QTest::newRow("later sentence without full stop")
        << u"x Crawl of project a 1 s. Crawl of project b 2 s"_s << u"1 s"_s;
    QTest::newRow("phrase in another case") << u"x crawl OF PROJECT shop 5 s. y"_s << u"5 s"_s;
    // The pattern wants at least one character before the phrase and, in the next row, one after
    // the full stop.
    QTest::newRow("nothing before the sentence") << u"Crawl of project shop 5 s. y"_s << whole;
    QTest::newRow("full stop is the last character") << u"x Crawl of project shop 5 s."_s << whole;
    // The name ends at the first blank, so it is "my" here and "shop" already belongs to the time.
    QTest::newRow("name with a blank") << u"x Crawl of project my shop finished in 95 seconds. y"_s
                                       << u"shop finished in 95 seconds"_s;
    QTest::newRow("time runs across line breaks")
        << u"x Crawl of project a took\r\n5 minutes\r\nthen. z"_s << u"took\r\n5 minutes\r\nthen"_s;
    // One blank separates name and time; the second one is kept as the first character of the
    // time.
    QTest::newRow("second blank starts the time") << u"x Crawl of project a  5 s. y"_s << u" 5 s"_s;
    // A tab is white space, so it cannot be part of the name, but it isn't the blank that must
    // follow the name either.
    QTest::newRow("tab after the name") << u"x Crawl of project a\t5 s. y"_s << whole;
    QTest::newRow("line break after the name") << u"x Crawl of project a\r\n5 s. y"_s << whole;
    // The name needs at least one character that is not white space, and a second blank is none.
    QTest::newRow("no name") << u"x Crawl of project  5 s. y"_s << whole;
    QTest::newRow("empty time") << u"x Crawl of project a .y"_s << whole;
    // Only the time must be free of full stops; the name may hold them.
    QTest::newRow("full stop inside the name") << u"x Crawl of project a.b 5 s. y"_s << u"5 s"_s;
    // The name can take in the full stop as "a.", but then no full stop is left to end the time
    // "y".
    QTest::newRow("name then full stop only") << u"x Crawl of project a. y"_s << whole;
    // The first opening would fit with "1 Crawl of project y 2" as its time, yet the later opening
    // inside that time wins.
    QTest::newRow("sentence inside an earlier time") << u"a Crawl of project x 1 Crawl of project y 2. z"_s << u"2"_s;
    // The first opening could take "Crawl" as its name, but the second one also fits, with the
    // name "b", and comes later.
    QTest::newRow("phrase as the name") << u"a Crawl of project Crawl of project b 3. z"_s << u"3"_s;
    QTest::newRow("later opening does not fit") << u"a Crawl of project x 1. Crawl of project  y. z"_s << u"1"_s;
    // The character takes two UTF-16 units, and the scan must not split the pair.
    QTest::newRow("characters beyond the BMP")
        << u"\U0001F600 Crawl of project \U0001F600 t\U0001F600. y"_s << u"t\U0001F600"_s;
    // Captured text goes into the result as it stands; dollar signs in it are not expanded again.
    QTest::newRow("dollar in the time") << u"x Crawl of project a $1 and $$. y"_s << u"$1 and $$"_s;
    QTest::newRow("phrase without blank") << u"x Crawl of projectshop 5 s. y"_s << whole;
    QTest::newRow("only the phrase") << u"Crawl of project"_s << whole;
    QTest::newRow("empty log") << QString() << whole;
    // ECMAScript's \s holds the no-break space, so it ends the name, and it is no blank.
    QTest::newRow("no-break space after the name") << u"x Crawl of project my\u00a0shop 5 s. y"_s << whole;
    QTest::newRow("no-break space inside the time") << u"x Crawl of project a 5\u00a0s. y"_s << u"5\u00a0s"_s;
}

void TestLogSummary::takesTheTimeFromTheLastFittingSentence()
{
    QFETCH(QString, log);
    QFETCH(QString, expected);

    // Where nothing fits, the answer is the log itself, so such rows need not repeat it.
    if (expected.isNull())
        expected = log;
    QCOMPARE(summaryTimeTaken(log), expected);
    QCOMPARE(referenceTimeTaken(log), expected);
}

void TestLogSummary::agreesWithTheRegexOnGeneratedLogs()
{
    // The fixed seed gives the same logs in every run, so a failure can be repeated.
    QRandomGenerator random(20260413);
    int fitting = 0;
    constexpr int Logs = 4000;
    for (int i = 0; i < Logs; ++i) {
        const QString log = generatedLog(random);
        const QString expected = referenceTimeTaken(log);
        // The reference reports its failure inside a helper, so the loop has to stop here itself.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(summaryTimeTaken(log), expected);
        // A captured time is shorter than its log, because the phrase around it is dropped, so a
        // difference means exactly that a sentence fitted.
        if (expected != log)
            ++fitting;
    }
    // Both outcomes must be well represented for the comparison to mean anything.
    QVERIFY2(fitting > Logs / 10 && fitting < Logs * 9 / 10, qPrintable(QString::number(fitting)));
}

void TestLogSummary::scansLongLogsInOnePass()
{
    // A backtracking engine retries every opening against the rest of the log here; the scan must
    // still answer at once. Many openings and no full stop: nothing fits.
    QString noFullStop = u"start\r\n"_s;
    while (noFullStop.size() < 2'000'000)
        noFullStop += u"Crawl of project shop fetched http://shop/a/b?c=d\r\n"_s;
    QCOMPARE(summaryTimeTaken(noFullStop), noFullStop);

    // Openings whose tokens never end in a blank, then one that fits at the very end.
    QString longTokens = u"start "_s;
    // The 500 characters of the name are followed by a line break instead of a blank, so each of
    // these openings fails only after its long name has been scanned.
    while (longTokens.size() < 2'000'000)
        longTokens += u"Crawl of project "_s + QString(500, u'x') + u'\n';
    longTokens += u"Crawl of project shop 17 minutes 3 seconds.\r\n"_s;
    QCOMPARE(summaryTimeTaken(longTokens), u"17 minutes 3 seconds"_s);
}

void TestLogSummary::buildsTheViewerContent_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("content");
    QTest::addColumn<Status>("status");

    const QString example = u"Starting crawl\r\nCrawl of project shop finished in 95 seconds.\r\nDone\r\n"_s;
    QTest::newRow("completed") << example << example
                               << Status(u"Time Taken: finished in 95 seconds       Web Crawling Completed?: Yes"_s);
    QTest::newRow("no phrase") << u"Starting crawl\r\nstopped\r\n"_s << u"Starting crawl\r\nstopped\r\n"_s
                               << Status(u"Time Taken: Unknown       Web Crawling Completed?: No"_s);
    // The presence test is case-sensitive although the pattern is not.
    QTest::newRow("phrase only in lower case")
        << u"x crawl of project shop 5 s. y"_s << u"x crawl of project shop 5 s. y"_s
        << Status(u"Time Taken: Unknown       Web Crawling Completed?: No"_s);
    // The phrase is present, so the run counts as completed, but nothing stands before the
    // sentence. The time taken is then the whole log, and the status line shows it.
    QTest::newRow("phrase but no fitting sentence")
        << u"Crawl of project shop 5 s."_s << u"Crawl of project shop 5 s."_s
        << Status(u"Time Taken: Crawl of project shop 5 s.       Web Crawling Completed?: Yes"_s);
    // An empty log gives a placeholder as content and no status at all, not a status of "Unknown".
    QTest::newRow("empty log") << QString() << u"<unable to read contents of log file>"_s << Status();
}

void TestLogSummary::buildsTheViewerContent()
{
    QFETCH(QString, log);
    QFETCH(QString, content);
    QFETCH(Status, status);

    const LogViewText view = logViewForLog(log);
    QCOMPARE(view.content, content);
    QCOMPARE(view.status, status);
}

void TestLogSummary::readsTheLogThePointerNames_data()
{
    QTest::addColumn<QByteArray>("pointer"); // a null array: no pointer file
    QTest::addColumn<QString>("logName");
    QTest::addColumn<QByteArray>("logBytes");
    QTest::addColumn<QString>("expected");

    const QByteArray log = "Start\r\nCrawl of project shop 5 s.\r\n\xc3\xa9t\xc3\xa9 \xff\r\n";
    const QString decoded = u"Start\r\nCrawl of project shop 5 s.\r\n\u00e9t\u00e9 \ufffd\r\n"_s;
    QTest::newRow("log read as it is") << QByteArray("a.log") << u"a.log"_s << log << decoded;
    // The pointer's text is a path relative to the Logs folder, so it may hold sub-folders.
    QTest::newRow("log in a sub-folder") << QByteArray("2026/a.log") << u"2026/a.log"_s << log << decoded;
    QTest::newRow("no pointer file") << QByteArray() << u"a.log"_s << log << QString();
    // QByteArray("") is empty but not null, so the pointer file is written with no bytes, unlike
    // in the row above.
    QTest::newRow("empty pointer names the folder") << QByteArray("") << u"a.log"_s << log << QString();
    // The line break counts as part of the file name, and no log has that name.
    QTest::newRow("pointer ending in a line break") << QByteArray("a.log\r\n") << u"a.log"_s << log << QString();
    QTest::newRow("pointer used untrimmed") << QByteArray(" a.log") << u"a.log"_s << log << QString();
    QTest::newRow("log missing") << QByteArray("b.log") << u"a.log"_s << log << QString();
    QTest::newRow("empty log") << QByteArray("a.log") << u"a.log"_s << QByteArray("") << QString();
    // The explicit length of 7 keeps the zero byte and the "x". Without it the array would end at
    // "a.log" and name the existing log.
    QTest::newRow("pointer with a zero byte") << QByteArray("a.log\0x", 7) << u"a.log"_s << log << QString();
}

void TestLogSummary::readsTheLogThePointerNames()
{
    QFETCH(QByteArray, pointer);
    QFETCH(QString, logName);
    QFETCH(QByteArray, logBytes);
    QFETCH(QString, expected);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    // section() keeps what stands before the last slash: "2026/a.log" gives "2026", and "a.log"
    // gives an empty text, which leaves just Logs.
    QVERIFY(dir.mkpath(u"Logs/"_s + logName.section(u'/', 0, -2)));
    writeFile(dir.filePath(u"Logs/"_s + logName), logBytes);
    if (!pointer.isNull())
        writeFile(dir.filePath(u"KSW.act"_s), pointer);
    const QStringList before = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QCOMPARE(readLatestLog(folder.path()), expected);
    // Reading creates nothing, not even a missing pointer file.
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

QTEST_GUILESS_MAIN(TestLogSummary)
#include "tst_logsummary.moc"
