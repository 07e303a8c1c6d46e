// The main window on the real engine and a local site: Run, the buttons coming back, View Log with
// the crawl completed and its time, and View Output on a folder that holds the main report page; a
// crawl stopped half way and gone on from with Resume Run.
#include "MainWindowFixture.h"
#include "SiteServer.h"
#include "ui/LogViewer.h"

#include "contract/RunProgress.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

class TestMainWindowEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runToReports();
    void stoppedRunIsResumed();
};

void TestMainWindowEndToEnd::runToReports()
{
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<title>Home</title><a href=\"/about\">about</a><a href=\"/gone\">gone</a>");
    site.page("/about", "<title>About</title>");

    MainWindowFixture f;
    QVERIFY(QFile::link(QStringLiteral(KSW_EXECUTABLE), f.path(u"KSW"_s)));
    f.window->show();
    f.ui().TextProjectName->setText(u"local site"_s);
    f.ui().TextStartURL->setText(site.url(u"/"_s));
    f.window->RefreshJobControls();

    f.ui().CommandRunJob->click();
    QCOMPARE(f.boxes.size(), std::size_t(1)); // the confirmation, answered OK
    QVERIFY(!f.ui().CommandNewJob->isEnabled());

    // The engine names its log from the start and removes its lock file when it is done.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(f.path(u"KSW.act"_s)), 30'000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(f.path(u"KSW.lok"_s)), 30'000);
    f.window->runMonitor().tick();
    for (QPushButton* button : f.ui().jobButtons())
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));

    f.ui().CommandViewLog->click();
    QVERIFY(f.window->logViewer());
    const QString status = f.window->logViewer()->findChild<QLabel*>(u"lblLogFileStatus"_s)->text();
    QVERIFY2(status.startsWith(u"Time Taken: "_s) && status.endsWith(u"       Web Crawling Completed?: Yes"_s),
             qPrintable(status));
    QVERIFY2(status.contains(u" second"_s), qPrintable(status));

    f.ui().CommandViewOutput->click();
    QCOMPARE(f.opened.size(), 1);
    QVERIFY(QFile::exists(f.opened.first().toLocalFile() + u"/default.htm"_s));
}

void TestMainWindowEndToEnd::stoppedRunIsResumed()
{
    constexpr int Pages = 40;
    SiteServer site;
    QVERIFY(site.listen());
    QList<QByteArray> pages;
    for (int i = 0; i < Pages; ++i) {
        pages << "/p" + QByteArray::number(i);
        SiteResponse page = SiteResponse::html("<title>Page</title>");
        page.delayMs = 150;
        site.route(pages.last(), page);
    }
    site.page("/", linksPage(pages));

    MainWindowFixture f;
    QVERIFY(QFile::link(QStringLiteral(KSW_EXECUTABLE), f.path(u"KSW"_s)));
    f.window->show();
    f.ui().TextProjectName->setText(u"long crawl"_s);
    f.ui().TextStartURL->setText(site.url(u"/"_s));
    f.window->RefreshJobControls();
    QVERIFY(!f.ui().MenuResumeRun->isEnabled()); // never crawled

    f.ui().CommandRunJob->click();
    QTRY_VERIFY_WITH_TIMEOUT(site.count("/p10") > 0, 30'000);
    f.ui().MenuStopRun->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->runMonitor().isActive(), 30'000);
    QVERIFY(f.window->runSession().progress());
    const qint64 crawledBefore = f.window->runSession().progress()->pagesCrawled;
    QVERIFY(crawledBefore > 0);
    QVERIFY(f.ui().MenuResumeRun->isEnabled());
    QVERIFY2(f.ui().LabelRunStatus->text().endsWith(u"It can be resumed: Resume Run goes on from where it stopped."_s),
             qPrintable(f.ui().LabelRunStatus->text()));

    // A changed setting no longer fits the checkpoint; changed back, it does again.
    f.ui().CheckUseRobotsMetaTag->toggle();
    QVERIFY(!f.ui().MenuResumeRun->isEnabled());
    f.ui().CheckUseRobotsMetaTag->toggle();
    QVERIFY(f.ui().MenuResumeRun->isEnabled());

    const qsizetype requestsBefore = site.requests().size();
    f.boxes.clear();
    f.ui().MenuResumeRun->trigger();
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QVERIFY2(f.boxes.front().text.startsWith(u"Resume the crawl of long crawl from where it stopped?"_s),
             qPrintable(f.boxes.front().text));
    QVERIFY(!f.ui().MenuResumeRun->isEnabled());
    // The progress the window shows counts on from the pages crawled before the stop.
    QTRY_VERIFY_WITH_TIMEOUT(f.ui().LabelRunStatus->text().startsWith(u"Crawling: "_s), 30'000);
    const auto& shown = f.window->runSession().progress();
    QVERIFY2(shown && shown->pagesCrawled >= crawledBefore, qPrintable(f.ui().LabelRunStatus->text()));
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->runMonitor().isActive(), 60'000);
    QVERIFY2(f.ui().LabelRunStatus->text().startsWith(u"Crawl completed in "_s),
             qPrintable(f.ui().LabelRunStatus->text()));
    QVERIFY(!f.ui().MenuResumeRun->isEnabled()); // the crawl is done: nothing to go on from
    // Only what the stopped run had not crawled was asked for.
    QVERIFY(site.requests().size() - requestsBefore < Pages);
    const auto progress = EngineContract::readProgressFile(f.path(EngineContract::progressFileName()));
    QVERIFY(progress);
    QCOMPARE(progress->pagesCrawled, Pages + 1);
}

QTEST_MAIN(TestMainWindowEndToEnd)
#include "tst_mainwindowendtoend.moc"
