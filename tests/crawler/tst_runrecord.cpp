// What a run keeps for the next in the information store: the broken links it found, read back as
// written, bounded in size, and a file that holds no record (cut short, another format, the wrong
// kind of field) is refused with a reason rather than taken for one.
#include "crawl/RunRecord.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRunRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsBackWhatWasWritten();
    void staysBounded();
    void refusesWhatIsNoRecord_data();
    void refusesWhatIsNoRecord();
};

void TestRunRecord::readsBackWhatWasWritten()
{
    QTemporaryDir folder;
    const QString path = runRecordPath(folder.filePath(u"stores/deeper"_s), u"my site"_s);
    const IoResult<std::optional<RunRecord>> none = readRunRecord(path);
    QVERIFY(none.ok() && !none.value()); // no file: a first run

    RunRecord record;
    record.finishedAt = QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30), Qt::UTC);
    record.addBroken("http://h/a", {u"broken"_s, u"HTTP 404"_s});
    record.addBroken("http://h/b?q=%22", {u"broken"_s, u"redirected to http://h/c: HTTP 410 \"gone\"\n"_s});
    record.addBroken("http://h/a", {u"broken"_s, u"a second time"_s});
    QVERIFY(!writeRunRecord(path, record));
    const IoResult<std::optional<RunRecord>> read = readRunRecord(path);
    QVERIFY2(read.ok(), read.ok() ? "" : qPrintable(read.error().describe()));
    QVERIFY(read.value());
    const RunRecord& back = *read.value();
    QCOMPARE(back.finishedAt, record.finishedAt);
    QVERIFY(back.complete);
    QCOMPARE(back.broken.size(), 2);
    QCOMPARE(back.broken.value("http://h/a").detail, u"HTTP 404"_s); // the first one kept
    QCOMPARE(back.broken.value("http://h/b?q=%22").detail, record.broken.value("http://h/b?q=%22").detail);
}

void TestRunRecord::staysBounded()
{
    RunRecord record;
    record.finishedAt = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < RunRecord::MaxBroken + 10; ++i)
        record.addBroken("http://h/" + QByteArray::number(i), {u"broken"_s, {}});
    QCOMPARE(record.broken.size(), RunRecord::MaxBroken);
    QVERIFY(!record.complete);
    QString problem;
    const std::optional<RunRecord> back = RunRecord::decode(record.encode(), &problem);
    QVERIFY2(back, qPrintable(problem));
    QVERIFY(!back->complete);
    QCOMPARE(back->broken.size(), RunRecord::MaxBroken);

    RunRecord longUrls;
    const QByteArray path(64 * 1024, 'p');
    for (int i = 0; i < 1000; ++i)
        longUrls.addBroken("http://h/" + QByteArray::number(i) + path, {u"broken"_s, {}});
    QVERIFY(!longUrls.complete);
    QVERIFY(longUrls.broken.size() * path.size() <= RunRecord::MaxUrlBytes);
}

void TestRunRecord::refusesWhatIsNoRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray good =
        R"({"format":"Kestrow run record","version":1,"finished":"2026-01-01T00:00:00Z","complete":true,)"
        R"("broken":[{"url":"http://h/a","category":"broken","detail":"HTTP 404"}]})";
    QTest::newRow("empty") << QByteArray() << u"it is not JSON"_s;
    QTest::newRow("cut short") << good.left(good.size() - 10) << u"it is not JSON"_s;
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3) << u"it is not JSON"_s;
    QTest::newRow("an array") << QByteArray("[1,2]") << u"not a run record of this version"_s;
    QTest::newRow("a later version") << QByteArray(good).replace("\"version\":1", "\"version\":2")
                                     << u"not a run record of this version"_s;
    QTest::newRow("no date") << QByteArray(good).replace("2026-01-01T00:00:00Z", "yesterday")
                             << u"a field is missing or of the wrong kind"_s;
    QTest::newRow("links not a list")
        << QByteArray(good).replace("\"broken\":[", "\"broken\":{\"x\":[").replace("]}", "]}}")
        << u"a field is missing or of the wrong kind"_s;
    QTest::newRow("URL a number") << QByteArray(good).replace("\"http://h/a\"", "7")
                                  << u"a link's entry is missing a field"_s;
    QTest::newRow("no detail") << QByteArray(good).replace(",\"detail\":\"HTTP 404\"", "")
                               << u"a link's entry is missing a field"_s;
}

void TestRunRecord::refusesWhatIsNoRecord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    const QString path = runRecordPath(folder.path(), u"site"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const IoResult<std::optional<RunRecord>> read = readRunRecord(path);
    QVERIFY(!read.ok());
    QCOMPARE(read.error().path, path);
    QVERIFY2(read.error().reason.contains(reason), qPrintable(read.error().reason));
}

QTEST_GUILESS_MAIN(TestRunRecord)
#include "tst_runrecord.moc"
