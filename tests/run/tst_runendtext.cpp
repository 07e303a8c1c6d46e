/*
 * These tests check the wording of the status area, for a run that has ended and for one still
 * going. The end text is built from three sources: the log, the last progress snapshot, which may
 * be missing, and the way the run ended. The rows set these against each other to show which one
 * decides. The progress line needs a snapshot only.
 */
#include "contract/EngineContract.h"
#include "run/RunEndText.h"

#include <QTest>

using namespace Qt::StringLiterals;
using EngineContract::RunProgress;

// The status area's lines: how a run goes and, from the end of its log and its last snapshot, how it
// ended.
class TestRunEndText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endOfARun_data();
    void endOfARun();
    void progressLine();
};

namespace {

// Fields not set here keep their defaults; progressLine() fills in the ones it needs afterwards.
RunProgress snapshot(RunProgress::State state, qint64 pages, qint64 broken, const QString& reason = {})
{
    RunProgress progress;
    progress.state = state;
    progress.pagesCrawled = pages;
    progress.brokenLinks = broken;
    progress.reason = reason;
    return progress;
}

} // namespace

void TestRunEndText::endOfARun_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<std::optional<RunProgress>>("last");
    QTest::addColumn<RunEnd>("end");
    QTest::addColumn<QString>("expected");

    // The sentence comes from the engine's contract, so the test follows its wording. The 35
    // seconds in the expected texts can come only from this log, since the snapshots set no
    // elapsed time.
    const QString completedLog = u"12:00:00  Crawl started\r\n"_s + EngineContract::summarySentence(u"shop"_s, 35) +
                                 u"\r\n12:00:35  Reports written\r\n";
    const QString stoppedLog = u"12:00:00  Crawl started\r\n12:00:09  The crawl was stopped by SIGTERM\r\n"_s;
    using State = RunProgress::State;
    QTest::newRow("completed") << completedLog << std::optional(snapshot(State::Completed, 526, 1))
                               << RunEnd::LockRemoved << u"Crawl completed in 35 seconds: 526 pages, 1 broken link"_s;
    // Page and link counts choose singular or plural separately: 1 page, but 3 broken links.
    QTest::newRow("completed, plural and singular")
        << completedLog << std::optional(snapshot(State::Completed, 1, 3)) << RunEnd::LockRemoved
        << u"Crawl completed in 35 seconds: 1 page, 3 broken links"_s;
    // The log alone is enough to call the run completed; without a snapshot the counts are left
    // out.
    QTest::newRow("completed without a snapshot")
        << completedLog << std::optional<RunProgress>() << RunEnd::LockRemoved << u"Crawl completed in 35 seconds"_s;
    QTest::newRow("stopped") << stoppedLog
                             << std::optional(snapshot(State::Stopped, 80, 0, u"it was stopped by SIGTERM"_s))
                             << RunEnd::LockRemoved << u"The crawl did not complete: it was stopped by SIGTERM"_s;
    // The snapshot's reason is the fuller one, naming shop.ini, and it is shown instead of the
    // log's error line.
    QTest::newRow("failed in its first second")
        << u"Error: the project file cannot be read\r\n"_s
        << std::optional(snapshot(State::Failed, 0, 0, u"the project file cannot be read: shop.ini: No such file"_s))
        << RunEnd::LockRemoved
        << u"The crawl did not complete: the project file cannot be read: shop.ini: No such file"_s;
    // The first 25 characters are exactly the "Crawl started" line with its line break, so the log
    // breaks off without giving a reason. The snapshot still says Running.
    QTest::newRow("died")
        << stoppedLog.left(25) << std::optional(snapshot(State::Running, 80, 0)) << RunEnd::Abandoned
        << u"The crawl did not complete: the crawl engine stopped without finishing; the log so far is in View Log"_s;
    // The log mentions SIGTERM, but a forced end has its own text and takes nothing from the log.
    QTest::newRow("ended after a stop")
        << stoppedLog << std::optional(snapshot(State::Running, 80, 0)) << RunEnd::Forced
        << u"The crawl did not complete: the crawl engine did not stop when asked and was ended; "
           u"the log so far is in View Log"_s;
    // A completion sentence in a log whose engine died later is no completed run.
    QTest::newRow("died after its summary")
        << completedLog << std::optional(snapshot(State::Running, 80, 0)) << RunEnd::Abandoned
        << u"The crawl did not complete: the crawl engine stopped without finishing; "
           u"the log so far is in View Log"_s;
    // With no source to draw on, the text still says that the run did not complete and points to
    // the log.
    QTest::newRow("no log, no snapshot")
        << QString() << std::optional<RunProgress>() << RunEnd::LockRemoved
        << u"The crawl did not complete: the crawl engine gave no reason; see View Log"_s;
}

void TestRunEndText::endOfARun()
{
    QFETCH(QString, log);
    QFETCH(std::optional<RunProgress>, last);
    QFETCH(RunEnd, end);
    QFETCH(QString, expected);
    QCOMPARE(runEndText(log, last, end), expected);
}

void TestRunEndText::progressLine()
{
    RunProgress progress = snapshot(RunProgress::State::Running, 120, 2);
    // A count of one checks the singular "1 link checked".
    progress.linksChecked = 1;
    progress.urlsWaiting = 310;
    // The rate is 120 pages in 3725 seconds, about 0.03, which shows as 0.0.
    progress.elapsedMs = 3'725'000; // 1 h 2 min 5 s
    QCOMPARE(runProgressText(progress),
             u"Crawling: 120 pages, 1 link checked, 2 broken, 310 waiting; 1:02:05 elapsed, 0.0 pages a second"_s);
    // Below an hour the hours are dropped, giving 0:08, and 120 pages in 8 seconds make 15.0 a
    // second.
    progress.elapsedMs = 8000;
    QCOMPARE(runProgressText(progress),
             u"Crawling: 120 pages, 1 link checked, 2 broken, 310 waiting; 0:08 elapsed, 15.0 pages a second"_s);
}

QTEST_GUILESS_MAIN(TestRunEndText)
#include "tst_runendtext.moc"
