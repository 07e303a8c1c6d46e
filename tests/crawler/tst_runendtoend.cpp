// The job manager's Run on the real engine: the Run command's steps start KSW on a local site, the
// run monitor gives the job buttons back once the lock file is gone, View Log reads the crawl as
// completed with its time, and the report folder that View Output opens holds the main page. The
// run followed as the window follows it: its progress, Stop, and an engine killed mid-crawl.
#include "SiteServer.h"

#include "contract/EngineContract.h"
#include "run/EngineLauncher.h"
#include "run/LogSummary.h"
#include "run/RunMonitor.h"
#include "run/RunPreparation.h"
#include "run/RunSession.h"
#include "settings/ProjectFileWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

class TestRunEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runFollowedToViewLogAndViewOutput();
    void accessReachesTheEngineOverAPipe();
    void progressGrowsToTheReportsTotals();
    void stopMidCrawlLeavesAnUnfinishedReport();
    void engineKilledMidCrawlThenRunAgain();
};

namespace {

// A site of pages that answer slowly, so a crawl of it takes a few seconds: each page links to the
// next two and, every tenth, to a page that is gone.
void serveSlowSite(SiteServer& site, int pages)
{
    for (int i = 0; i < pages; ++i) {
        QByteArray html = "<title>Page " + QByteArray::number(i) + "</title>";
        for (int next : {i + 1, i + 2}) {
            if (next < pages)
                html += "<a href=\"/p" + QByteArray::number(next) + "\">next</a>";
        }
        if (i % 10 == 0)
            html += "<a href=\"/gone" + QByteArray::number(i) + "\">gone</a>";
        SiteResponse page = SiteResponse::html(html);
        page.delayMs = 25;
        site.route(i == 0 ? QByteArray("/") : QByteArray("/p" + QByteArray::number(i)), page);
    }
}

// An application folder with the real engine and a project on site, as the Run command leaves it,
// and a run in it followed as the main window follows one: its monitor and its session.
class RunFolder
{
public:
    explicit RunFolder(const QString& startUrl)
        : monitor(EngineContract::lockFilePath(m_application.path())), session(m_application.path()),
          finished(&monitor, &RunMonitor::engineFinished)
    {
        QVERIFY(m_application.isValid());
        QVERIFY(QFile::link(QStringLiteral(KSW_EXECUTABLE), EngineContract::engineExecutablePath(folder())));
        const ProductIdentity identity = productIdentity();
        settings = defaultProjectSettings(identity);
        settings.ProjectName = u"local site"_s;
        settings.StartURL = startUrl;
        QVERIFY(!createReportFolder(folder(), settings.ProjectName));
        QVERIFY(!saveProjectFile(folder(), settings, identity));
    }

    QString folder() const { return m_application.path(); }
    QString reportPage() const
    {
        QFile file(EngineContract::reportFolderPath(folder(), settings.ProjectName) + u"/default.htm"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Starts the engine as Run does and follows it; its process id, or 0 when it did not start.
    qint64 start()
    {
        const IoResult<qint64> started = startEngine(folder(), folder(), settings.ProjectName);
        if (!started.ok())
            return 0;
        session.begin(started.value());
        monitor.arm();
        return started.value();
    }

private:
    QTemporaryDir m_application;

public:
    ProjectSettings settings;
    RunMonitor monitor;
    RunSession session;
    QSignalSpy finished;
};

} // namespace

void TestRunEndToEnd::runFollowedToViewLogAndViewOutput()
{
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<title>Home</title><a href=\"/slow\">slow</a><a href=\"/gone\">gone</a>");
    SiteResponse slow = SiteResponse::html("<title>Slow</title>");
    slow.delayMs = 800; // keeps the engine at work while the monitor takes its first look
    site.route("/slow", slow);

    QTemporaryDir application;
    QVERIFY(application.isValid());
    const QString folder = application.path();
    QVERIFY(QFile::link(QStringLiteral(KSW_EXECUTABLE), EngineContract::engineExecutablePath(folder)));

    const ProductIdentity identity = productIdentity();
    ProjectSettings settings = defaultProjectSettings(identity);
    settings.ProjectName = u"local site"_s;
    settings.StartURL = site.url(u"/"_s);
    QVERIFY(!checkRunUrls(settings.StartURL, settings.BaseURL));
    QVERIFY(!createReportFolder(folder, settings.ProjectName));
    QVERIFY(!saveProjectFile(folder, settings, identity));

    RunMonitor monitor(EngineContract::lockFilePath(folder));
    QSignalSpy finished(&monitor, &RunMonitor::engineFinished);
    QVERIFY(startEngine(folder, folder, settings.ProjectName).ok());
    monitor.arm();
    QTRY_VERIFY_WITH_TIMEOUT(site.count("/slow") == 1, 20'000);
    monitor.tick(); // the first look, early: the engine is still at work
    QVERIFY(monitor.lockFilePresent());
    QCOMPARE(monitor.interval(), RunMonitor::PollMs);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30'000);

    const LogViewText view = logViewForLog(readLatestLog(folder));
    QVERIFY(view.status.has_value());
    QVERIFY2(view.status->startsWith(u"Time Taken: "_s) && view.status->endsWith(u"Web Crawling Completed?: Yes"_s),
             qPrintable(*view.status));
    QVERIFY2(view.status->contains(u" second"_s), qPrintable(*view.status));
    const QString reports = EngineContract::reportFolderPath(folder, settings.ProjectName);
    QVERIFY(QFile::exists(reports + u'/' + EngineContract::reportMainPage()));
    QVERIFY(QFile(reports + u'/' + EngineContract::reportMainPage()).size() > 0);
}

// A project's secrets reach the engine through its standard input: the members' area opens, and
// neither its command line nor any file of the folder holds the password.
void TestRunEndToEnd::accessReachesTheEngineOverAPipe()
{
    const QByteArray password = "a-pipe-only-s3cret";
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<title>Home</title><a href=\"/members/\">members</a>");
    site.route("/members/", SiteResponse::html("<title>Members</title>")
                                .behindLogin("authorization", "Basic " + QByteArray("alice:" + password).toBase64()));
    QTemporaryDir application;
    const QString folder = application.path();
    QVERIFY(QFile::link(QStringLiteral(KSW_EXECUTABLE), EngineContract::engineExecutablePath(folder)));
    const ProductIdentity identity = productIdentity();
    ProjectSettings settings = defaultProjectSettings(identity);
    settings.ProjectName = u"members"_s;
    settings.StartURL = site.url(u"/"_s);
    QVERIFY(!createReportFolder(folder, settings.ProjectName));
    QVERIFY(!saveProjectFile(folder, settings, identity));

    RunMonitor monitor(EngineContract::lockFilePath(folder));
    QSignalSpy finished(&monitor, &RunMonitor::engineFinished);
    const IoResult<qint64> started =
        startEngine(folder, folder, settings.ProjectName, "user = alice\npassword = " + password + '\n');
    QVERIFY(started.ok());
    monitor.arm();
    QFile commandLine(u"/proc/"_s + QString::number(started.value()) + u"/cmdline");
    if (commandLine.open(QIODevice::ReadOnly)) // unless the engine has already ended
        QVERIFY(!commandLine.readAll().contains(password));
    QTRY_VERIFY_WITH_TIMEOUT(site.count("/members/") == 1, 20'000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(EngineContract::lockFilePath(folder)), 20'000);
    monitor.tick(); // the engine is done: the monitor says so at once
    QCOMPARE(finished.count(), 1);

    QCOMPARE(site.count("/members/"), 1);
    const QString reports = EngineContract::reportFolderPath(folder, settings.ProjectName);
    QFile links(reports + u"/links.csv"_s);
    QVERIFY(links.open(QIODevice::ReadOnly));
    QVERIFY(links.readAll().contains(site.url(u"/members/,200,ok"_s).toUtf8()));
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.fileName().endsWith(EngineContract::engineExecutableName()))
            continue;
        QVERIFY2(file.open(QIODevice::ReadOnly) && !file.readAll().contains(password), qPrintable(file.fileName()));
    }
}

void TestRunEndToEnd::progressGrowsToTheReportsTotals()
{
    SiteServer site;
    QVERIFY(site.listen());
    serveSlowSite(site, 400);
    RunFolder run(site.url(u"/"_s));
    QList<EngineContract::RunProgress> seen;
    connect(&run.session, &RunSession::progressChanged, this,
            [&seen](const EngineContract::RunProgress& progress) { seen.append(progress); });
    QVERIFY(run.start() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(run.session.progress(), 20'000);
    run.monitor.tick(); // early, not 12 seconds on: the engine is at work
    QTRY_COMPARE_WITH_TIMEOUT(run.finished.count(), 1, 60'000);
    const QString ended = run.session.end(run.monitor.lastRunAbandoned());

    // Several snapshots while it ran, each count growing, ending at the report's totals.
    QVERIFY2(seen.size() >= 3, qPrintable(QString::number(seen.size())));
    for (qsizetype i = 1; i < seen.size(); ++i) {
        QVERIFY(seen[i].pagesCrawled >= seen[i - 1].pagesCrawled);
        QVERIFY(seen[i].linksChecked >= seen[i - 1].linksChecked);
        QVERIFY(seen[i].brokenLinks >= seen[i - 1].brokenLinks);
        QVERIFY(seen[i].elapsedMs >= seen[i - 1].elapsedMs);
    }
    const EngineContract::RunProgress& last = seen.last();
    QCOMPARE(last.state, EngineContract::RunProgress::State::Completed);
    QCOMPARE(last.pagesCrawled, 400);
    QCOMPARE(last.brokenLinks, 40);
    QCOMPARE(last.linksChecked, 440);
    const QString report = run.reportPage();
    QVERIFY(report.contains(u"<th>Pages crawled</th><td class=\"u\">400</td>"_s));
    QVERIFY2(ended.startsWith(u"Crawl completed in "_s) && ended.endsWith(u": 400 pages, 40 broken links"_s),
             qPrintable(ended));
}

void TestRunEndToEnd::stopMidCrawlLeavesAnUnfinishedReport()
{
    SiteServer site;
    QVERIFY(site.listen());
    serveSlowSite(site, 2000);
    RunFolder run(site.url(u"/"_s));
    QVERIFY(run.start() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(run.session.progress() && run.session.progress()->pagesCrawled >= 20, 30'000);
    QVERIFY(run.session.requestStop());
    run.monitor.tick();
    QTRY_COMPARE_WITH_TIMEOUT(run.finished.count(), 1, RunSession::StopGraceMs);
    QVERIFY(!run.monitor.lastRunAbandoned()); // it left by its own way out, in time
    QCOMPARE(run.session.end(false), u"The crawl did not complete: it was stopped by SIGTERM"_s);

    QVERIFY(!QFile::exists(EngineContract::lockFilePath(run.folder())));
    QVERIFY(!readLatestLog(run.folder()).contains(EngineContract::completionPhrase()));
    QVERIFY(logViewForLog(readLatestLog(run.folder())).status->endsWith(u"Web Crawling Completed?: No"_s));
    const QString report = run.reportPage();
    QVERIFY2(report.contains(u"This crawl did not complete: it was stopped by SIGTERM"_s),
             qPrintable(report.left(3000)));
    QVERIFY(site.count("/p1999") == 0); // it stopped long before the end
}

void TestRunEndToEnd::engineKilledMidCrawlThenRunAgain()
{
    SiteServer site;
    QVERIFY(site.listen());
    serveSlowSite(site, 2000);
    RunFolder run(site.url(u"/"_s));
    const qint64 pid = run.start();
    QVERIFY(pid > 0);
    QTRY_VERIFY_WITH_TIMEOUT(run.session.progress() && run.session.progress()->pagesCrawled >= 5, 30'000);
    run.monitor.tick();
    QCOMPARE(run.monitor.interval(), RunMonitor::PollMs);
    QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(run.finished.count(), 1, 5000);
    QVERIFY(run.monitor.lastRunAbandoned());
    QVERIFY(!QFile::exists(EngineContract::lockFilePath(run.folder())));
    QVERIFY(
        run.session.end(true).startsWith(u"The crawl did not complete: the crawl engine stopped without finishing"_s));

    // The next run on a small site is not held up by anything the killed one left.
    SiteServer small;
    QVERIFY(small.listen());
    small.page("/", "<title>Home</title>");
    run.settings.StartURL = small.url(u"/"_s);
    QVERIFY(!saveProjectFile(run.folder(), run.settings, productIdentity()));
    QVERIFY(run.start() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(run.session.progress(), 20'000);
    run.monitor.tick();
    QTRY_COMPARE_WITH_TIMEOUT(run.finished.count(), 2, 30'000);
    QVERIFY(!run.monitor.lastRunAbandoned());
    QVERIFY2(run.session.end(false).startsWith(u"Crawl completed in "_s), qPrintable(readLatestLog(run.folder())));
}

QTEST_GUILESS_MAIN(TestRunEndToEnd)
#include "tst_runendtoend.moc"
