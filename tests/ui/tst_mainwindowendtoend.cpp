// The main window on the real engine and a local site: Run, the buttons coming back, View Log with
// the crawl completed and its time, and View Output on a folder that holds the main report page.
#include "MainWindowFixture.h"
#include "SiteServer.h"
#include "ui/LogViewer.h"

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

QTEST_MAIN(TestMainWindowEndToEnd)
#include "tst_mainwindowendtoend.moc"
