// What the engine may touch in its work folder, run against a site on 127.0.0.1: links planted where
// it removes or replaces (never followed), one engine at a time in a folder, the last run's HTML Help
// report whole after a run killed while it wrote its reports, and a project without a name.
#include "EngineHarness.h"
#include "SiteServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <csignal>

using namespace Qt::StringLiterals;

class TestKswWorkFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linksAreNeverFollowed_data();
    void linksAreNeverFollowed();
    void oneEngineAtATime_data();
    void oneEngineAtATime();
    void killedWhileWritingReportsKeepsAWholeReport_data();
    void killedWhileWritingReportsKeepsAWholeReport();
    void projectWithoutANameIsRefused();
};

namespace {

const QString ReportFolder = u"Reports/site/"_s;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file under folder as "<relative path>=<content>".
QStringList treeOf(const QString& folder)
{
    QStringList tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        tree << QDir(folder).relativeFilePath(path) + u'=' +
                    (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : u"?"_s);
    }
    tree.sort();
    return tree;
}

// A site of a start page and count pages that link back to it; the start page lists them in order, or
// in reverse so that a second crawl meets them in another order and names their copies otherwise.
void serveSite(SiteServer& site, int count, bool reversed)
{
    QList<QByteArray> targets;
    for (int i = 0; i < count; ++i) {
        const QByteArray target = "/p" + QByteArray::number(reversed ? count - 1 - i : i) + ".html";
        targets << target;
        site.page(target, "<title>Page</title><a href=\"/\">home</a>");
    }
    site.route("/", SiteResponse::html(linksPage(targets)));
}

// The files that the report folder's HTML Help project, contents and index name, as missing ones.
QStringList missingHelpFiles(const EngineHarness& harness)
{
    QStringList missing;
    const QString folder = harness.path(ReportFolder);
    QStringList named;
    const QString project = harness.report(u"site.hhp"_s);
    named << project.mid(project.indexOf(u"[FILES]\r\n"_s) + 9).split(u"\r\n"_s, Qt::SkipEmptyParts);
    const QRegularExpression local(uR"re(<param name="Local" value="([^"]*)">)re"_s);
    for (const QString& sitemap : {harness.report(u"site.hhc"_s), harness.report(u"site.hhk"_s)}) {
        for (const QRegularExpressionMatch& match : local.globalMatch(sitemap))
            named << match.captured(1);
    }
    for (const QString& name : std::as_const(named)) {
        if (!QFileInfo(folder + name).isFile())
            missing << name;
    }
    return missing;
}

// What a look at the report folder sees: its entries, hidden ones too, and how many copies are in
// site/. It changes as soon as a run begins to write its reports there.
QStringList reportFolderLook(const QString& folder)
{
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    return QDir(folder).entryList(all) << QString::number(QDir(folder + u"site"_s).entryList(all).size());
}

QStringList scratchLeftIn(const QString& folder)
{
    return QDir(folder).entryList({u"copies-*"_s, u"*.tmp"_s}, QDir::AllEntries | QDir::Hidden);
}

} // namespace

void TestKswWorkFolder::linksAreNeverFollowed_data()
{
    QTest::addColumn<QString>("link"); // in the work folder, to a folder of files outside it
    QTest::addColumn<bool>("toFolder");
    QTest::newRow("the copies folder") << ReportFolder + u"site"_s << true;
    QTest::newRow("a report file") << ReportFolder + u"links.csv"_s << false;
    QTest::newRow("the reports' staging folder") << ReportFolder + u".ksw-staging"_s << true;
    QTest::newRow("a left-over store folder") << u"InformationStores/copies-Ab12Cd"_s << true;
    QTest::newRow("the lock file") << u"KSW.lok"_s << false;
    QTest::newRow("the log pointer") << u"KSW.act"_s << false;
    QTest::newRow("the progress file's scratch") << u"KSW.prg.new"_s << false;
}

void TestKswWorkFolder::linksAreNeverFollowed()
{
    QFETCH(QString, link);
    QFETCH(bool, toFolder);
    SiteServer site;
    QVERIFY(site.listen());
    serveSite(site, 3, false);
    EngineHarness harness;
    const QString outside = harness.folder() + u"/../outside"_s;
    writeFile(outside + u"/keep.txt"_s, "keep");
    writeFile(outside + u"/sub/deep.htm"_s, "deep");
    const QStringList before = treeOf(outside);
    QVERIFY(QDir().mkpath(QFileInfo(harness.path(link)).path()));
    QVERIFY(QFile::link(toFolder ? outside : outside + u"/keep.txt"_s, harness.path(link)));

    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.HTMLHelpOutput = true;
    harness.writeProject();
    const EngineHarness::Result result = harness.run();
    QVERIFY2(result.exitCode == 0, result.errors.constData());
    QCOMPARE(treeOf(outside), before);
    QVERIFY(!QFileInfo(harness.path(link)).isSymLink());
    QCOMPARE(missingHelpFiles(harness), QStringList());
    QVERIFY(harness.linkRow(site.url(u"/p2.html"_s)).size() > 0);
}

void TestKswWorkFolder::oneEngineAtATime_data()
{
    QTest::addColumn<int>("apartMs");
    QTest::newRow("started together") << 0;
    QTest::newRow("a second apart") << 1000;
}

void TestKswWorkFolder::oneEngineAtATime()
{
    QFETCH(int, apartMs);
    SiteServer site;
    QVERIFY(site.listen());
    serveSite(site, 40, false);
    SiteResponse slow = SiteResponse::html("<title>Slow</title>");
    slow.delayMs = 2000; // keeps the first engine at work while the second starts
    site.route("/p39.html", slow);
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.HTMLHelpOutput = true;
    harness.writeProject();

    const std::unique_ptr<QProcess> first = harness.start();
    const qint64 firstPid = first->processId();
    QTest::qWait(apartMs);
    const std::unique_ptr<QProcess> second = harness.start();
    const qint64 secondPid = second->processId();
    const EngineHarness::Result firstEnd = EngineHarness::waitFor(*first);
    const EngineHarness::Result secondEnd = EngineHarness::waitFor(*second);

    // One crawls; the other ends at once, naming it, and touches nothing of its run.
    const bool firstWon = firstEnd.exitCode == 0;
    const EngineHarness::Result& loser = firstWon ? secondEnd : firstEnd;
    const qint64 winner = firstWon ? firstPid : secondPid;
    QVERIFY2((firstWon ? secondEnd : firstEnd).exitCode == 7, loser.errors.constData());
    QVERIFY2(firstWon || apartMs == 0, "the engine started a second later must be the one that ends");
    QVERIFY2(loser.errors.contains(
                 QByteArray("another crawl engine (process " + QByteArray::number(winner) + ") is at work")),
             loser.errors.constData());
    QCOMPARE(QDir(harness.path(u"Logs"_s)).entryList(QDir::Files).size(), qsizetype(1));
    QVERIFY(harness.logText().contains(u"Crawl of project site"_s));
    QCOMPARE(missingHelpFiles(harness), QStringList());
    QVERIFY(!harness.lockExists());
}

void TestKswWorkFolder::killedWhileWritingReportsKeepsAWholeReport_data()
{
    QTest::addColumn<int>("afterMs"); // after the engine begins to write in the report folder
    QTest::newRow("as the reports begin") << 0;
    QTest::newRow("among the copies") << 30;
    QTest::newRow("later") << 120;
}

void TestKswWorkFolder::killedWhileWritingReportsKeepsAWholeReport()
{
    QFETCH(int, afterMs);
    SiteServer site;
    QVERIFY(site.listen());
    serveSite(site, 600, false);
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.HTMLHelpOutput = true;
    harness.writeProject();
    QCOMPARE(harness.run().exitCode, 0);
    const QString firstContents = harness.report(u"site.hhc"_s);
    QVERIFY(firstContents.count(u"<param name=\"Local\""_s) > 600);

    // The next crawl meets the pages in the other order, so its copies have other names; it is killed
    // while it writes its reports.
    serveSite(site, 600, true);
    const QString reports = harness.path(ReportFolder);
    const QStringList lastReports = reportFolderLook(reports);
    const std::unique_ptr<QProcess> engine = harness.start();
    QElapsedTimer waited;
    waited.start();
    while (reportFolderLook(reports) == lastReports && engine->state() == QProcess::Running &&
           waited.elapsed() < 60'000) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    QVERIFY2(engine->state() == QProcess::Running, "the engine ended before it wrote its reports");
    QTest::qWait(afterMs);
    const bool killed = engine->state() == QProcess::Running;
    ::kill(pid_t(engine->processId()), SIGKILL);
    engine->waitForFinished();

    // The report is one run's whole report: the last one's, or the new one's if it was all in place.
    QCOMPARE(missingHelpFiles(harness), QStringList());

    // The next run clears what the killed one left, and puts its own whole report in place.
    QCOMPARE(harness.run().exitCode, 0);
    if (killed)
        QVERIFY(harness.logText().contains(u"scratch files left"_s));
    QCOMPARE(scratchLeftIn(harness.path(u"InformationStores"_s)), QStringList());
    QVERIFY(!QFileInfo::exists(reports + u".ksw-staging"_s));
    QCOMPARE(missingHelpFiles(harness), QStringList());
    QVERIFY(harness.report(u"site.hhc"_s) != firstContents);
}

void TestKswWorkFolder::projectWithoutANameIsRefused()
{
    SiteServer site;
    QVERIFY(site.listen());
    serveSite(site, 1, false);
    EngineHarness harness;
    // Another project's report, named like the copies folder that an unnamed project's report would
    // have replaced.
    writeFile(harness.path(u"Reports/site/default.htm"_s), "another project's report");
    const QStringList before = treeOf(harness.path(u"Reports"_s));
    harness.settings.ProjectName.clear();
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.HTMLHelpOutput = true;
    harness.writeProject();

    const EngineHarness::Result result = harness.run();
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.errors.contains("the project name is empty"), result.errors.constData());
    QCOMPARE(treeOf(harness.path(u"Reports"_s)), before);
    QCOMPARE(site.requests().size(), qsizetype(0));
}

QTEST_GUILESS_MAIN(TestKswWorkFolder)
#include "tst_kswworkfolder.moc"
