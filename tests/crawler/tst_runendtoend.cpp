// The job manager's Run on the real engine: the Run command's steps start KSW on a local site, the
// run monitor gives the job buttons back once the lock file is gone, View Log reads the crawl as
// completed with its time, and the report folder that View Output opens holds the main page.
#include "SiteServer.h"

#include "contract/EngineContract.h"
#include "run/EngineLauncher.h"
#include "run/LogSummary.h"
#include "run/RunMonitor.h"
#include "run/RunPreparation.h"
#include "settings/ProjectFileWriter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRunEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runFollowedToViewLogAndViewOutput();
};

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
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder));
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });

    const ProductIdentity identity = productIdentity();
    ProjectSettings settings = defaultProjectSettings(identity);
    settings.ProjectName = u"local site"_s;
    settings.StartURL = site.url(u"/"_s);
    QVERIFY(!checkRunUrls(settings.StartURL, settings.BaseURL));
    QVERIFY(!createReportFolder(folder, settings.ProjectName));
    QVERIFY(!saveProjectFile(settings, identity));

    RunMonitor monitor(EngineContract::lockFilePath(folder));
    QSignalSpy finished(&monitor, &RunMonitor::engineFinished);
    QVERIFY(startEngine(folder, settings.ProjectName).ok());
    monitor.arm();
    QTRY_VERIFY_WITH_TIMEOUT(site.count("/slow") == 1, 20'000);
    monitor.tick(); // the first look, early: the engine is still at work
    QVERIFY(monitor.lockFilePresent());
    QCOMPARE(monitor.interval(), RunMonitor::PollMs);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30'000);

    const LogViewText view = logViewForLog(readLatestLog());
    QVERIFY(view.status.has_value());
    QVERIFY2(view.status->startsWith(u"Time Taken: "_s) && view.status->endsWith(u"Web Crawling Completed?: Yes"_s),
             qPrintable(*view.status));
    QVERIFY2(view.status->contains(u" second"_s), qPrintable(*view.status));
    const QString reports = EngineContract::reportFolderPath(folder, settings.ProjectName);
    QVERIFY(QFile::exists(reports + u'/' + EngineContract::reportMainPage()));
    QVERIFY(QFile(reports + u'/' + EngineContract::reportMainPage()).size() > 0);
}

QTEST_GUILESS_MAIN(TestRunEndToEnd)
#include "tst_runendtoend.moc"
