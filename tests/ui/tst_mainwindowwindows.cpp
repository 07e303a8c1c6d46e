/*
 * Drives the main window through its buttons and menus to check the picker, the log viewer and the
 * About box that it opens. Each test builds its own fixture, puts the files it needs into the
 * fixture's folder and triggers a command; message boxes are collected in f.boxes. The opened
 * windows are watched through QPointers, which turn null on deletion, so a test can tell a window
 * that was reused from one that closed and was opened anew. Files have to be written before the
 * command that reads them, because an open picker or log viewer keeps what it has read.
 */
#include "MainWindowFixture.h"
#include "ui/AboutBox.h"
#include "ui/LogViewer.h"
#include "ui/ProjectPicker.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Returns the entry texts in row order, so comparing the result checks the order as well as the
// names. The picker must be open, as the list is looked up among its children by object name.
QStringList entriesOf(const ProjectPicker* picker)
{
    QStringList entries;
    const auto* list = picker->findChild<QListWidget*>(u"ListProjects"_s);
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

// Selects the entry with the mouse and presses OK.
void choose(ProjectPicker* picker, const QString& entry)
{
    auto* list = picker->findChild<QListWidget*>(u"ListProjects"_s);
    const QList<QListWidgetItem*> items = list->findItems(entry, Qt::MatchExactly);
    // A failed check in this helper returns only from the helper: the test is marked as failed,
    // but the caller runs on.
    QVERIFY(!items.isEmpty());
    // visualItemRect() is in viewport coordinates, so the click has to go to the viewport and not
    // to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    auto* ok = picker->findChild<QPushButton*>(u"CommandOK"_s);
    QVERIFY(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
}

} // namespace

// The main window's commands that open the picker, the log viewer and the About box.
class TestMainWindowWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadListsOnceAndLoadsTheChosenProject();
    void loadFindsAProjectSavedWithCapitals();
    void loadDuringRunStopsTheMonitor();
    void vanishedProjectIsReported();
    void viewLogReadsOncePerOpening();
    void aboutOpensFromATextBox();
    void quitClosesEveryWindow();
    void closingTheMainWindowClosesTheOtherWindows();
};

void TestMainWindowWindows::loadListsOnceAndLoadsTheChosenProject()
{
    MainWindowFixture f;
    // The file sets three values only. The prefix, base URL and case setting filled in below are
    // absent from it, which shows what a load does with fields the file does not mention.
    writeFile(f.path(u"shop.ini"_s), "[ProjectName] = shop\r\n[StartURL] = http://shop.example/\r\n"
                                     "[UseRobotsTextFile] = no\r\n");
    f.ui().TextTOCPrefix->setText(u"kept"_s);
    f.ui().TextBaseURL->setText(u"http://old.example/"_s);
    f.ui().CheckCaseSensitiveServer->setChecked(true);

    f.ui().CommandLoadJob->click();
    QPointer<ProjectPicker> picker = f.window->projectPicker();
    QVERIFY(picker && picker->isVisible());
    QCOMPARE(entriesOf(picker), QStringList{u"shop"_s});

    // Load while the picker is open re-reads nothing.
    writeFile(f.path(u"other.ini"_s), "[ProjectName] = other\r\n");
    f.ui().MenuLoad->trigger();
    QCOMPARE(f.window->projectPicker(), picker.data());
    QCOMPARE(entriesOf(picker), QStringList{u"shop"_s});

    choose(picker, u"shop"_s);
    // The picker goes through the event loop, so its deletion is waited for and not checked at
    // once.
    QTRY_VERIFY(!picker);
    // The loaded settings are the defaults plus the file's three values: the old base URL and the
    // ticked case setting are gone. The TOC prefix is the exception and survives the load.
    ProjectSettings expected = defaultProjectSettings(f.window->identity());
    expected.ProjectName = u"shop"_s;
    expected.StartURL = u"http://shop.example/"_s;
    expected.UseRobotsTextFile = false;
    expected.TOCPrefix = u"kept"_s;
    QCOMPARE(f.window->currentSettings(), expected);
    QVERIFY(f.ui().CommandRunJob->isEnabled() && f.ui().CommandSaveJob->isEnabled());
    QVERIFY(f.boxes.empty());

    // Closed, the next Load lists afresh.
    f.ui().CommandLoadJob->click();
    // Two entries now: shop, and the other.ini written while the first picker was open.
    QCOMPARE(entriesOf(f.window->projectPicker()).size(), 2);
}

void TestMainWindowWindows::loadFindsAProjectSavedWithCapitals()
{
    MainWindowFixture f;
    writeFile(f.path(u"Intranet.ini"_s), "[ProjectName] = Intranet\r\n");
    f.ui().CommandLoadJob->click();
    // The entry is shown in lower case though the file is Intranet.ini, so choosing it only works
    // if the name is matched back to the real file. The project name in the text box comes from
    // the file's content and keeps its capital.
    QCOMPARE(entriesOf(f.window->projectPicker()), QStringList{u"intranet"_s});
    choose(f.window->projectPicker(), u"intranet"_s);
    QVERIFY(f.boxes.empty());
    QCOMPARE(f.ui().TextProjectName->text(), u"Intranet"_s);
}

void TestMainWindowWindows::loadDuringRunStopsTheMonitor()
{
    MainWindowFixture f;
    writeFile(f.path(u"shop.ini"_s), "[ProjectName] = shop\r\n");
    // Puts the window into the state of a run without starting an engine: job buttons off, monitor
    // active.
    f.window->DisableJobButtons();
    f.window->runMonitor().arm();

    f.ui().MenuLoad->trigger(); // the menu works while the button is off
    choose(f.window->projectPicker(), u"shop"_s);
    QVERIFY(!f.window->runMonitor().isActive());
    // Loading stops the monitor but does not switch these buttons back on.
    for (QPushButton* button : {f.ui().CommandNewJob, f.ui().CommandLoadJob, f.ui().CommandQuit})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(f.ui().CommandRunJob->isEnabled()); // follows the refresh
}

void TestMainWindowWindows::vanishedProjectIsReported()
{
    MainWindowFixture f;
    writeFile(f.path(u"gone.ini"_s), "[ProjectName] = gone\r\n");
    f.ui().TextProjectName->setText(u"before"_s);
    f.ui().CommandLoadJob->click();
    // Removed after the picker has listed it, so the entry can still be chosen but its file cannot
    // be read.
    QVERIFY(QFile::remove(f.path(u"gone.ini"_s)));
    choose(f.window->projectPicker(), u"gone"_s);

    QCOMPARE(f.boxes.size(), std::size_t(1));
    QCOMPARE(f.boxes[0].icon, QMessageBox::Warning);
    QVERIFY2(f.boxes[0].text.contains(QDir::toNativeSeparators(f.path(u"gone.ini"_s))), qPrintable(f.boxes[0].text));
    // After the failed load the settings are the defaults; the name "before" typed earlier is not
    // kept.
    QCOMPARE(f.window->currentSettings(), defaultProjectSettings(f.window->identity()));
}

void TestMainWindowWindows::viewLogReadsOncePerOpening()
{
    MainWindowFixture f;
    QVERIFY(QDir(f.folder()).mkdir(u"Logs"_s));
    // KSW.act holds the name of the current log, which is looked up in the Logs folder. Here it
    // leads to Logs/first.log, whose crawl line yields "5 seconds" and "Yes".
    writeFile(f.path(u"KSW.act"_s), "first.log");
    writeFile(f.path(u"Logs/first.log"_s), "start\r\nCrawl of project shop 5 seconds.\r\n");

    f.ui().MenuViewLog->trigger();
    QPointer<LogViewer> viewer = f.window->logViewer();
    QVERIFY(viewer && viewer->isVisible());
    // Asks the window for its viewer on each call, so the same lambda still works once the first
    // viewer is deleted and another has taken its place.
    const auto status = [&] { return f.window->logViewer()->findChild<QLabel*>(u"lblLogFileStatus"_s)->text(); };
    QCOMPARE(status(), u"Time Taken: 5 seconds       Web Crawling Completed?: Yes"_s);

    writeFile(f.path(u"KSW.act"_s), "second.log");
    writeFile(f.path(u"Logs/second.log"_s), "failed\r\n");
    f.ui().MenuViewLog->trigger();
    QCOMPARE(f.window->logViewer(), viewer.data());
    // Still the first log's status: a second View Log with the viewer open does not follow KSW.act
    // to second.log.
    QCOMPARE(status(), u"Time Taken: 5 seconds       Web Crawling Completed?: Yes"_s);

    viewer->close();
    // The old viewer must be gone before the next command, or that command would find it still
    // open and read nothing.
    QTRY_VERIFY(!viewer);
    f.ui().MenuViewLog->trigger();
    QCOMPARE(status(), u"Time Taken: Unknown       Web Crawling Completed?: No"_s);
}

void TestMainWindowWindows::aboutOpensFromATextBox()
{
    MainWindowFixture f;
    f.window->show();
    // Keyboard shortcuts are only matched in the active window, so the key press below needs this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.ui().TextStartURL->setFocus();
    QTest::keyClicks(f.ui().TextStartURL, u"http://x/"_s);
    // In a text box Ctrl+A normally selects all. Here it has to open the About box, and the
    // missing selection checked below shows that the text box did not act on the key too.
    QTest::keyClick(f.ui().TextStartURL, Qt::Key_A, Qt::ControlModifier);
    QPointer<AboutBox> about = f.window->aboutBox();
    QVERIFY(about && about->isVisible());
    QCOMPARE(about->windowTitle(), u"About Kestrow"_s);
    QCOMPARE(about->findChild<QLabel*>(u"lblWorkFolder"_s)->toolTip(), QDir::toNativeSeparators(f.folder()));
    QVERIFY(!f.ui().TextStartURL->hasSelectedText());

    f.ui().MenuAbout->trigger();
    QCOMPARE(f.window->aboutBox(), about.data());
}

void TestMainWindowWindows::quitClosesEveryWindow()
{
    MainWindowFixture f;
    f.window->show();
    f.ui().CommandLoadJob->click();
    f.ui().MenuViewLog->trigger();
    f.ui().MenuAbout->trigger();
    QPointer<ProjectPicker> picker = f.window->projectPicker();
    QPointer<LogViewer> viewer = f.window->logViewer();
    QPointer<AboutBox> about = f.window->aboutBox();
    QVERIFY(picker && viewer && about);

    f.ui().CommandQuit->click();
    // The three windows are deleted on Quit, while the main window belongs to the fixture and can
    // only be checked for being hidden.
    QTRY_VERIFY(!picker && !viewer && !about);
    QVERIFY(!f.window->isVisible());
}

void TestMainWindowWindows::closingTheMainWindowClosesTheOtherWindows()
{
    // Closed from its title bar, the main window ends the program as Quit does: no window of the
    // program stays behind without a way back.
    MainWindowFixture f;
    f.window->show();
    f.ui().MenuViewLog->trigger();
    f.ui().MenuLoad->trigger();
    const QPointer<LogViewer> viewer = f.window->logViewer();
    const QPointer<ProjectPicker> picker = f.window->projectPicker();
    QVERIFY(viewer && viewer->isVisible() && picker && picker->isVisible());
    f.window->close();
    // Either outcome counts, hidden or deleted; the null test comes first because a deleted viewer
    // cannot be asked for its visibility.
    QTRY_VERIFY(!viewer || !viewer->isVisible());
    QVERIFY(!picker || !picker->isVisible());
}

QTEST_MAIN(TestMainWindowWindows)
#include "tst_mainwindowwindows.moc"
