/*
 * Sends snapshots through progressText and parseProgress, and through readProgressFile for files
 * on disk. The constant Whole is the accepted base text: most refusal rows change one thing in it,
 * so a row that fails points at the rule that was lost. The file test goes through a missing path,
 * a folder, an oversized file and a good one, all under the same name, so its steps depend on
 * their order.
 */
#include "contract/RunProgress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using EngineContract::RunProgress;

// The progress snapshot between engine and job manager: what one writes the other reads back, and
// anything else in the file is no snapshot, never a crash or a wrong number.
class TestRunProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsBackWhatIsWritten();
    void refusesWhatIsNotASnapshot_data();
    void refusesWhatIsNotASnapshot();
    void readsFilesWithoutHarm();
};

namespace {

// The edits below search for these exact spellings. One that no longer matched would leave the
// text valid, and its refusal row would fail.
const QByteArray Whole = "KSW progress 1\npid=4711\npages=120\nchecked=950\nbroken=2\nwaiting=310\n"
                         "elapsed-ms=8512\nstate=running\nreason=\n";

} // namespace

void TestRunProgress::readsBackWhatIsWritten()
{
    RunProgress progress;
    progress.pid = 4711;
    progress.state = RunProgress::State::Stopped;
    progress.pagesCrawled = 120;
    progress.linksChecked = 950;
    progress.brokenLinks = 2;
    progress.urlsWaiting = 310;
    progress.elapsedMs = 8512;
    // A reason from a failure may hold anything: it stays on its line and within its length.
    progress.reason = u"cannot write \"Reports/a\nb\": disk full\r\u2028"_s + QString(5000, u'x');
    const std::optional<RunProgress> read = EngineContract::parseProgress(EngineContract::progressText(progress));
    QVERIFY(read);
    QCOMPARE(read->pid, 4711);
    QCOMPARE(read->state, RunProgress::State::Stopped);
    QCOMPARE(read->pagesCrawled, 120);
    QCOMPARE(read->linksChecked, 950);
    QCOMPARE(read->brokenLinks, 2);
    QCOMPARE(read->urlsWaiting, 310);
    QCOMPARE(read->elapsedMs, 8512);
    // Each line-breaking character becomes one blank: "a\nb" reads "a b", and \r and U+2028 give
    // the two blanks before the first x.
    QVERIFY(read->reason.startsWith(u"cannot write \"Reports/a b\": disk full  x"_s));
    // The 5000 letters put the reason far over the limit, so it has to be cut rather than make the
    // snapshot unreadable.
    QVERIFY(read->reason.size() <= 1000);
    // 120 pages in 8512 ms, about 14.1 a second.
    QCOMPARE(read->pagesPerSecond(), 120 * 1000.0 / 8512);

    // Keys a later engine adds are passed over; Windows line ends are read too.
    QVERIFY(EngineContract::parseProgress(QByteArray(Whole).replace("reason=", "queue-depth=5\nreason=")));
    // replace edits in place, so it works on a copy and Whole stays intact for the other tests.
    QVERIFY(EngineContract::parseProgress(QByteArray(Whole).replace("\n", "\r\n")));
}

void TestRunProgress::refusesWhatIsNotASnapshot_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    // Dropping three bytes leaves "reaso" as the last line, with neither an equals sign nor a line
    // end.
    QTest::newRow("cut short in a line") << Whole.left(Whole.size() - 3);
    // All lines left are well formed, so this is refused only if missing keys are noticed.
    QTest::newRow("cut short at a line end") << Whole.left(Whole.indexOf("broken"));
    QTest::newRow("other header") << QByteArray(Whole).replace("progress 1", "progress 2");
    QTest::newRow("no header") << Whole.mid(Whole.indexOf('\n') + 1);
    QTest::newRow("negative count") << QByteArray(Whole).replace("pages=120", "pages=-1");
    QTest::newRow("count with blanks") << QByteArray(Whole).replace("pages=120", "pages= 120");
    // Twenty digits, more than 64 bits can hold, so the conversion has to report overflow.
    QTest::newRow("count too large") << QByteArray(Whole).replace("pages=120", "pages=99999999999999999999");
    QTest::newRow("empty count") << QByteArray(Whole).replace("pages=120", "pages=");
    QTest::newRow("unknown state") << QByteArray(Whole).replace("state=running", "state=paused");
    QTest::newRow("no state") << QByteArray(Whole).replace("state=running\n", "");
    // Starts with a complete snapshot; the filler alone takes up the size limit, so the total is
    // over it.
    QTest::newRow("too long") << Whole + QByteArray(EngineContract::MaxProgressFileBytes, '#') + '\n';
    // The length is given because the data starts with a NUL, where a plain C string would end.
    QTest::newRow("binary") << QByteArray("\0\xff\xfe\n", 4);
}

void TestRunProgress::refusesWhatIsNotASnapshot()
{
    QFETCH(QByteArray, text);
    QVERIFY(!EngineContract::parseProgress(text));
}

void TestRunProgress::readsFilesWithoutHarm()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = EngineContract::progressFilePath(dir.path());
    QVERIFY(!EngineContract::readProgressFile(path)); // missing
    QVERIFY(QDir().mkdir(path));
    QVERIFY(!EngineContract::readProgressFile(path)); // a folder of that name
    // The folder has to go before a file can be opened under the same name.
    QVERIFY(QDir().rmdir(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Whole);
    // The file begins with a valid snapshot, so reading just its start and accepting that would
    // fail the check below.
    file.write(QByteArray(1 << 20, 'x')); // a huge file is not read whole
    file.close();
    QVERIFY(!EngineContract::readProgressFile(path));
    // Cut back to the snapshot alone, the same file is accepted, which shows that the extra
    // megabyte caused the refusal.
    QVERIFY(file.resize(Whole.size()));
    const std::optional<RunProgress> read = EngineContract::readProgressFile(path);
    QVERIFY(read);
    QCOMPARE(read->pagesCrawled, 120);
}

QTEST_GUILESS_MAIN(TestRunProgress)
#include "tst_runprogress.moc"
