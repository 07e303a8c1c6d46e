/*
 * Drives the job commands of the main window and checks what they leave behind on disk, in the
 * message boxes, in the status label and in the buttons. For a crawl, a test copies the fake
 * engine into the fixture's folder as KSW, fills in a name and a Start URL, and clicks Run. The
 * engine is a separate process: files named fake-engine.* steer it and record what it was given,
 * and KSW.lok is its lock. The window follows it through runSession() for progress and
 * runMonitor() for the end, and tests call tick() to take the monitor's first look at once. What
 * the engine does is therefore awaited with QTRY_ macros, while what the window does within a
 * click is checked directly. Engine and steering files have to be in place before the click that
 * depends on them.
 */
#include "MainWindowFixture.h"
#include "platform/EngineLock.h"
#include "settings/ProjectFileWriter.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Compared in full with the recorded box text, so the line break of \r\n is part of what is
// checked.
const QString RunQuestion = u"Run Kestrow with these options?\r\nNote that existing files in the Reports folder for "
                            u"this project may be overwritten!"_s;

} // namespace

// The job commands: Save, Run with the run monitor, New, View Output, Quit and the web commands.
class TestMainWindowCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveWritesAndAsksBeforeReplacing();
    void saveRefusesUnusableNames_data();
    void saveRefusesUnusableNames();
    void runRefusesBadUrlsBeforeWritingAnything_data();
    void runRefusesBadUrlsBeforeWritingAnything();
    void runStartsTheEngineAndTheMonitorFollowsIt();
    void runCancelledLeavesFolderAndFileOnly();
    void jobCommandsStayOffDuringARun();
    void progressShowsAndStopEndsTheRun();
    void deadEngineGivesTheWindowBack();
    void engineDeafToStopIsEnded();
    void leftOverLockIsClearedAtStartUp();
    void runIsRefusedWhileAnotherEngineWorks();
    void runTakenOverByAnotherEngineEnds();
    void stalledEngineIsSaidAndStopStillEndsIt();
    void missingEngineIsReportedAndButtonsComeBack();
    void viewOutputOpensTheReportFolder();
    void webCommandsOpenTheirAddresses();
    void desktopFailuresAreReported();
    void quitClosesTheWindow();

private:
    // The fake engine as the application folder's engine; with holdsLock it leaves its lock file.
    void installFakeEngine(MainWindowFixture& f, bool holdsLock = false);
    void fillRunnableProject(MainWindowFixture& f, const QString& name);
};

void TestMainWindowCommands::installFakeEngine(MainWindowFixture& f, bool holdsLock)
{
    // QFile::copy() fails if the target exists, so this can be called once per fixture. It must
    // come before Run: without KSW in the folder, Run ends in a warning.
    QVERIFY(QFile::copy(QStringLiteral(FAKE_ENGINE), f.path(u"KSW"_s)));
    QVERIFY(QFile::setPermissions(f.path(u"KSW"_s), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner));
    // While this file exists the engine keeps working and holds KSW.lok; removing it lets the
    // engine complete. Without it the engine is gone almost at once and leaves no lock to observe.
    if (holdsLock)
        writeFile(f.path(u"fake-engine.hold"_s), {});
}

void TestMainWindowCommands::fillRunnableProject(MainWindowFixture& f, const QString& name)
{
    f.ui().TextProjectName->setText(name);
    f.ui().TextStartURL->setText(u"http://shop.example/"_s);
    f.window->RefreshJobControls();
}

void TestMainWindowCommands::saveWritesAndAsksBeforeReplacing()
{
    MainWindowFixture f;
    fillRunnableProject(f, u"shop"_s);
    const QString file = f.path(u"shop.ini"_s);

    f.ui().CommandSaveJob->click();
    QVERIFY(f.boxes.empty()); // nothing to replace: no question, and no message after the save
    // The expected bytes are built from the window's own settings, so this checks that Save writes
    // those settings unchanged in UTF-8; it does not check the format itself.
    QCOMPARE(contentOf(file), buildProjectFileText(f.window->currentSettings(), f.window->identity()).toUtf8());

    // Makes the window differ from the file, so that "docs" in the file tells whether a save went
    // through.
    f.ui().TextBaseURL->setText(u"http://shop.example/docs/"_s);
    // Answers are used up one per question. With the list empty again, the fixture answers OK, as
    // the second save below relies on.
    f.answers = {QMessageBox::Cancel};
    f.ui().MenuSave->trigger();
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QCOMPARE(f.boxes[0].title, u"Kestrow"_s);
    QCOMPARE(f.boxes[0].text, u"Overwrite existing configuration settings for this project?"_s);
    QCOMPARE(f.boxes[0].icon, QMessageBox::NoIcon);
    QCOMPARE(f.boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(f.boxes[0].defaultButton, QMessageBox::Ok);
    // Cancel has to leave the first save as it was, not an emptied or half-written file.
    QVERIFY(!contentOf(file).contains("docs"));

    f.ui().MenuSave->trigger(); // answered OK
    QVERIFY(contentOf(file).contains("[BaseURL] = http://shop.example/docs/\r\n"));
}

// Names that cannot serve as a file and folder name inside the application folder. With "../x",
// for instance, the project file would land one level above it.
void TestMainWindowCommands::saveRefusesUnusableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("climbs out") << u"../x"_s;
    QTest::newRow("question mark") << u"what?"_s;
    QTest::newRow("dot dot") << u".."_s;
    QTest::newRow("empty") << QString(); // the report folder would be Reports itself
}

void TestMainWindowCommands::saveRefusesUnusableNames()
{
    QFETCH(QString, name);
    MainWindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // The Start URL set here is valid, so the name is the only thing left to refuse.
    fillRunnableProject(f, name);
    // Puts the focus somewhere else first; otherwise the later check would pass even if the
    // refusal did not move it to the name box.
    f.ui().TextStartURL->setFocus();

    f.ui().MenuSave->trigger();
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QCOMPARE(f.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(f.boxes[0].buttons, QMessageBox::Ok);
    QVERIFY(f.boxes[0].text.startsWith(u"The project cannot be saved"_s));
    QCOMPARE(QApplication::focusWidget(), f.ui().TextProjectName);

    // Triggered through the menu, because the Run button is disabled for the empty name while the
    // menu command still answers. The box count grows from 1 to 2, as f.boxes keeps the earlier
    // ones.
    f.ui().MenuRun->trigger();
    QCOMPARE(f.boxes.size(), std::size_t(2));
    QVERIFY(f.boxes[1].text.startsWith(u"The project cannot be run"_s));

    // No project file and no Reports folder may appear. The listing leaves out "." and "..", which
    // would otherwise make it non-empty.
    QVERIFY(QDir(f.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // Checked by itself because this path lies outside the folder listed above.
    QVERIFY(!QFile::exists(f.path(u"../x.ini"_s)));
}

// The second row has both addresses wrong and expects the Start URL warning, which fixes the order
// of the checks. In the third row a single blank counts as a Base URL and is refused.
void TestMainWindowCommands::runRefusesBadUrlsBeforeWritingAnything_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("focus");
    QTest::newRow("other scheme") << u"ftp://a/"_s << QString()
                                  << u"The Start URL must contain the http:// or https:// prefix"_s
                                  << u"TextStartURL"_s;
    QTest::newRow("both wrong") << u""_s << u"x"_s << u"The Start URL must contain the http:// or https:// prefix"_s
                                << u"TextStartURL"_s;
    QTest::newRow("base of blanks") << u"https://a/"_s << u" "_s
                                    << u"The Base URL must contain the http:// or https:// prefix"_s
                                    << u"TextBaseURL"_s;
}

void TestMainWindowCommands::runRefusesBadUrlsBeforeWritingAnything()
{
    QFETCH(QString, start);
    QFETCH(QString, base);
    QFETCH(QString, warning);
    QFETCH(QString, focus);

    MainWindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.ui().TextProjectName->setText(u"shop"_s);
    f.ui().TextStartURL->setText(start);
    f.ui().TextBaseURL->setText(base);
    // Neither warning sends the focus to this box, so the check below can only pass if the refusal
    // moved it.
    f.ui().TextProjectName->setFocus();

    f.ui().MenuRun->trigger();
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QCOMPARE(f.boxes[0].text, warning);
    QCOMPARE(f.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(f.boxes[0].buttons, QMessageBox::Ok);
    QCOMPARE(f.boxes[0].title, u"Kestrow"_s);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // The addresses are checked before anything is created, so neither the project file nor
    // Reports may exist after a refusal.
    QVERIFY(QDir(f.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // A started run would have turned New off and set the monitor going; both show that the
    // refusal came before that.
    QVERIFY(f.ui().CommandNewJob->isEnabled());
    QVERIFY(!f.window->runMonitor().isActive());
}

void TestMainWindowCommands::runStartsTheEngineAndTheMonitorFollowsIt()
{
    MainWindowFixture f;
    installFakeEngine(f, true);
    // Spaces and quotes would be split or swallowed if the command went through a shell. The
    // recorded argument below must show the name intact.
    fillRunnableProject(f, u"my 'big' shop"_s);

    f.ui().CommandRunJob->click();
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QCOMPARE(f.boxes[0].text, RunQuestion);
    QCOMPARE(f.boxes[0].icon, QMessageBox::NoIcon);
    QCOMPARE(f.boxes[0].defaultButton, QMessageBox::Ok);
    // Folder and file are made before the question is answered;
    // runCancelledLeavesFolderAndFileOnly() shows that they stay after Cancel too.
    QVERIFY(QFileInfo(f.path(u"Reports/my 'big' shop"_s)).isDir());
    QVERIFY(QFile::exists(f.path(u"my 'big' shop.ini"_s)));

    // Checked without waiting: the buttons must be off by the time the click returns, or a second
    // Run could slip in before the engine has its lock.
    for (QPushButton* button : f.ui().jobButtons())
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(f.window->runMonitor().isActive());
    QCOMPARE(f.window->runMonitor().interval(), 12000);

    // The engine runs in the application folder with the project file as one argument.
    QTRY_VERIFY(QFile::exists(f.path(u"KSW.lok"_s)));
    // The fake engine records a line "run", then its working directory, then its arguments.
    // canonicalPath() resolves symbolic links, so a temporary folder reached through one still
    // compares equal.
    QCOMPARE(contentOf(f.path(u"fake-engine.out"_s)),
             "run\n" + QDir(f.folder()).canonicalPath().toUtf8() + "\n--c=my 'big' shop.ini\n");
#ifdef Q_OS_LINUX
    QCOMPARE(contentOf(f.path(u"fake-engine.output"_s)), QByteArray("/dev/null\n/dev/null\n")); // not a terminal
#endif

    // Takes the first look now. It finds the lock held, so the monitor changes from the long first
    // wait to the short interval and the buttons stay off.
    f.window->runMonitor().tick();
    QCOMPARE(f.window->runMonitor().interval(), 60);
    QVERIFY(!f.ui().CommandNewJob->isEnabled());
    QVERIFY(QFile::remove(f.path(u"fake-engine.hold"_s))); // the engine completes and leaves
    QTRY_VERIFY(!f.window->runMonitor().isActive());
    for (QPushButton* button : f.ui().jobButtons())
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    // The interval is back at its first value, so the next run again gets the long wait before its
    // first look.
    QCOMPARE(f.window->runMonitor().interval(), 12000);
    QVERIFY(!QFile::exists(f.path(u"KSW.lok"_s)));
    // How it ended, from the log's summary and the last progress snapshot.
    QVERIFY2(f.ui().LabelRunStatus->text().startsWith(u"Crawl completed in 3 seconds: "_s),
             qPrintable(f.ui().LabelRunStatus->text()));
    QVERIFY2(f.ui().LabelRunStatus->text().endsWith(u", 0 broken links"_s), qPrintable(f.ui().LabelRunStatus->text()));
}

void TestMainWindowCommands::runCancelledLeavesFolderAndFileOnly()
{
    MainWindowFixture f;
    installFakeEngine(f);
    fillRunnableProject(f, u"shop"_s);
    // An old project file and an old report are laid out first, to show that a cancelled run
    // replaces the one and leaves the other alone.
    writeFile(f.path(u"shop.ini"_s), "old");
    QVERIFY(QDir().mkpath(f.path(u"Reports/shop"_s)));
    writeFile(f.path(u"Reports/shop/default.htm"_s), "report");
    f.answers = {QMessageBox::Cancel};

    f.ui().CommandRunJob->click();
    QCOMPARE(f.boxes.size(), std::size_t(1)); // the file is replaced without the overwrite question
    // The new settings are on disk although the answer was Cancel: the file is written before the
    // question.
    QCOMPARE(contentOf(f.path(u"shop.ini"_s)),
             buildProjectFileText(f.window->currentSettings(), f.window->identity()).toUtf8());
    QCOMPARE(contentOf(f.path(u"Reports/shop/default.htm"_s)), QByteArray("report"));
    QVERIFY(f.ui().CommandRunJob->isEnabled() && f.ui().CommandNewJob->isEnabled());
    QVERIFY(!f.window->runMonitor().isActive());
    // That something does not happen cannot be awaited, so an engine started by mistake gets 200
    // ms to write its record before the check.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(f.path(u"fake-engine.out"_s)));
}

void TestMainWindowCommands::jobCommandsStayOffDuringARun()
{
    MainWindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    installFakeEngine(f, true);
    fillRunnableProject(f, u"shop"_s);
    f.ui().CommandRunJob->click();
    QTRY_VERIFY(QFile::exists(f.path(u"KSW.lok"_s)));
    f.window->runMonitor().tick();

    // Neither the shortcuts nor the refresh on leaving a box bring a job command back.
    f.ui().TextStartURL->setFocus();
    // Moving the focus away from the Start URL box triggers a refresh, as does the toggle below.
    // With a name and an address filled in, that refresh would normally enable Save and Run.
    f.ui().TextProjectName->setFocus();
    f.ui().CheckHTMLHelpOutput->toggle();
    for (QPushButton* button : f.ui().jobButtons())
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    // The three shortcuts stand for Run, Save and New. A second question in f.boxes would betray
    // Run or Save, an emptied project name would betray New.
    QTest::keyClick(f.window.get(), Qt::Key_F5);
    QTest::keyClick(f.window.get(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(f.window.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.boxes.size(), std::size_t(1)); // the Run question only
    QCOMPARE(f.ui().TextProjectName->text(), u"shop"_s);
    QVERIFY(f.window->runMonitor().isActive());
    QTest::qWait(200);
    // The fake engine adds one "run" line per start, so the count is the number of engines
    // started.
    QCOMPARE(contentOf(f.path(u"fake-engine.out"_s)).count("run\n"), qsizetype(1));
}

void TestMainWindowCommands::progressShowsAndStopEndsTheRun()
{
    MainWindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    installFakeEngine(f, true);
    fillRunnableProject(f, u"shop"_s);
    QVERIFY(!f.ui().MenuStopRun->isEnabled());
    QVERIFY(!f.ui().CommandStopRun->isVisible());
    f.ui().CommandRunJob->click();
    // Visible as soon as the click returns, before the engine has shown any sign of life.
    QVERIFY(f.ui().CommandStopRun->isVisible());

    // Progress shows while the monitor still waits for its first look, and it moves.
    QTRY_VERIFY(f.ui().LabelRunStatus->text().startsWith(u"Crawling: "_s));
    const QString first = f.ui().LabelRunStatus->text();
    // Waits for the text to differ from the copy taken above; a single snapshot shown once would
    // not pass.
    QTRY_VERIFY(f.ui().LabelRunStatus->text() != first);
    // Still the long first wait, so the progress seen so far did not depend on the monitor having
    // looked.
    QCOMPARE(f.window->runMonitor().interval(), 12000);

    QTest::keyClick(f.ui().TextStartURL, Qt::Key_F5, Qt::ShiftModifier); // the box does not claim it
    // Off at once, while the engine is still ending, so Stop cannot be asked for twice.
    QVERIFY(!f.ui().CommandStopRun->isEnabled());
    // No tick() here: the window must notice the end by itself after a stop.
    QTRY_VERIFY(!f.window->runMonitor().isActive());
    for (QPushButton* button : f.ui().jobButtons())
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    QCOMPARE(f.ui().LabelRunStatus->text(), u"The crawl did not complete: it was stopped by SIGTERM"_s);
    QVERIFY(!f.ui().CommandStopRun->isVisible());
    QVERIFY(f.ui().MenuRun->isEnabled());
    QCOMPARE(f.boxes.size(), std::size_t(1)); // no warning: the stop was asked for
    QVERIFY(!QFile::exists(f.path(u"KSW.lok"_s)));
}

void TestMainWindowCommands::deadEngineGivesTheWindowBack()
{
    MainWindowFixture f;
    installFakeEngine(f, true);
    fillRunnableProject(f, u"shop"_s);
    f.ui().CommandRunJob->click();
    QTRY_VERIFY(QFile::exists(f.path(u"KSW.lok"_s)));
    f.window->runMonitor().tick();
    QCOMPARE(f.window->runMonitor().interval(), 60);

    // Killed with the lock file in place: the next look finds it held by no one.
    QVERIFY(::kill(pid_t(f.window->runSession().pid()), SIGKILL) == 0);
    // SIGKILL cannot be caught, so the engine had no chance to remove its lock. After the tick
    // above the looks come at the short interval, and the end must be noticed within two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->runMonitor().isActive(), 2000);
    for (QPushButton* button : f.ui().jobButtons())
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(!QFile::exists(f.path(u"KSW.lok"_s)));
    // The first box is the Run question, the second the warning. An engine that was asked to stop
    // brings no such warning, see progressShowsAndStopEndsTheRun().
    QCOMPARE(f.boxes.size(), std::size_t(2));
    QCOMPARE(f.boxes[1].icon, QMessageBox::Warning);
    QCOMPARE(f.boxes[1].text, u"The crawl engine stopped without finishing. The log so far is in View Log."_s);
    QVERIFY(f.ui().LabelRunStatus->text().startsWith(u"The crawl did not complete: "_s));

    // The next run starts and is followed as usual.
    f.ui().CommandRunJob->click();
    // The record is kept across runs, so the second start brings the count to 2.
    QTRY_COMPARE(contentOf(f.path(u"fake-engine.out"_s)).count("run\n"), qsizetype(2));
    QVERIFY(f.window->isRunGoing());
}

void TestMainWindowCommands::engineDeafToStopIsEnded()
{
    MainWindowFixture f;
    installFakeEngine(f, true);
    // Written before Run, so that the engine ignores the request to stop from the beginning.
    writeFile(f.path(u"fake-engine.deaf"_s), {});
    fillRunnableProject(f, u"shop"_s);
    f.ui().CommandRunJob->click();
    QTRY_VERIFY(QFile::exists(f.path(u"KSW.lok"_s)));
    // Stop is triggered only after progress has arrived, so the request meets an engine that is at
    // work and not one still starting.
    QTRY_VERIFY(f.window->runSession().progress().has_value());
    f.ui().MenuStopRun->trigger();
    // After the grace period the engine is ended; its lock file then counts as abandoned.
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->runMonitor().isActive(), RunSession::StopGraceMs + 5000);
    QVERIFY2(f.ui().LabelRunStatus->text().contains(u"did not stop when asked and was ended"_s),
             qPrintable(f.ui().LabelRunStatus->text()));
    QVERIFY(f.ui().CommandNewJob->isEnabled());
    // Only the Run question: the user asked for the stop, so even an engine ended by force brings
    // no warning, and the status label alone tells of it.
    QCOMPARE(f.boxes.size(), std::size_t(1));
}

void TestMainWindowCommands::leftOverLockIsClearedAtStartUp()
{
    // A plain temporary folder instead of the fixture, because the lock file has to be there
    // before the window is constructed.
    QTemporaryDir app;
    QVERIFY(app.isValid());
    writeFile(app.filePath(u"KSW.lok"_s), "left by an engine that died\n");
    MainWindow window(app.path());
    // The constructor itself does the clearing, so no event loop and no waiting is needed. The
    // file counts as left over because no process holds it, although it exists.
    QVERIFY(!QFile::exists(app.filePath(u"KSW.lok"_s)));
    QVERIFY(window.controls().LabelRunStatus->text().contains(u"was removed"_s));
}

void TestMainWindowCommands::runIsRefusedWhileAnotherEngineWorks()
{
    MainWindowFixture f;
    installFakeEngine(f, true);
    fillRunnableProject(f, u"shop"_s);
    // The lock is taken by the test process itself. That is why the process number expected in the
    // warning below is the test's own.
    EngineLock other; // another process's engine, as far as this window can tell
    // acquire() gives a result that is false when the lock was obtained, hence the negation.
    QVERIFY(!other.acquire(f.path(u"KSW.lok"_s)));

    f.ui().CommandRunJob->click();
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QCOMPARE(f.boxes[0].icon, QMessageBox::Warning);
    QVERIFY2(f.boxes[0].text.startsWith(u"Another crawl engine (process "_s +
                                        QString::number(QCoreApplication::applicationPid()) + u") is at work"),
             qPrintable(f.boxes[0].text));
    // The refusal comes first of all: no question was asked, no project file was written and no
    // engine was started.
    QVERIFY(!QFile::exists(f.path(u"shop.ini"_s)));
    QVERIFY(!QFile::exists(f.path(u"fake-engine.out"_s)));
    QVERIFY(!f.window->isRunGoing());

    // Once it has left, the same command runs.
    other.release();
    f.ui().CommandRunJob->click();
    QTRY_VERIFY(QFile::exists(f.path(u"fake-engine.out"_s)));
    QVERIFY(f.window->isRunGoing());
}

void TestMainWindowCommands::runTakenOverByAnotherEngineEnds()
{
    // This run's engine ends at once without a lock; another engine then holds the folder. The window
    // does not take that one's run for its own.
    MainWindowFixture f;
    // Without the hold file the engine leaves no lock, so the folder is free for the other one.
    installFakeEngine(f, false);
    fillRunnableProject(f, u"shop"_s);
    f.ui().CommandRunJob->click();
    QTRY_VERIFY(QFile::exists(f.path(u"fake-engine.out"_s)));
    QVERIFY(f.window->isRunGoing());
    // Taken only after the engine has recorded its start. Had the lock been held before the click,
    // Run would have been refused outright, as in runIsRefusedWhileAnotherEngineWorks().
    EngineLock other;
    QVERIFY(!other.acquire(f.path(u"KSW.lok"_s)));

    // The lock is still held by the other engine at this point, so a window that looked only at
    // whether the folder is locked would go on waiting.
    QTRY_VERIFY(!f.window->isRunGoing());
    QVERIFY(!f.window->runMonitor().isActive());
    QCOMPARE(f.ui().LabelRunStatus->text(),
             u"The crawl did not start: another crawl engine (process %1) is at work in this folder."_s.arg(
                 QCoreApplication::applicationPid()));
    for (QPushButton* button : f.ui().jobButtons())
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
}

void TestMainWindowCommands::stalledEngineIsSaidAndStopStillEndsIt()
{
    MainWindowFixture f;
    installFakeEngine(f, true);
    fillRunnableProject(f, u"shop"_s);
    // Set before Run and far shorter than the time QTRY_VERIFY waits, so the notice appears within
    // the test.
    f.window->runSession().setStallNoticeMs(300);
    f.ui().CommandRunJob->click();
    QTRY_VERIFY(f.ui().LabelRunStatus->text().startsWith(u"Crawling: "_s));

    writeFile(f.path(u"fake-engine.mute"_s), {}); // holds the lock, publishes nothing more
    // The notice replaces the progress text but does not end the run: Stop stays enabled, and the
    // engine still answers it.
    QTRY_VERIFY(f.ui().LabelRunStatus->text().startsWith(u"The engine has not reported progress since "_s));
    QVERIFY(f.ui().LabelRunStatus->text().endsWith(u"; it may be stuck. Stop Run ends it."_s));
    QVERIFY(f.ui().CommandStopRun->isEnabled());

    f.ui().MenuStopRun->trigger();
    QTRY_VERIFY(!f.window->runMonitor().isActive());
    QCOMPARE(f.ui().LabelRunStatus->text(), u"The crawl did not complete: it was stopped by SIGTERM"_s);
}

void TestMainWindowCommands::missingEngineIsReportedAndButtonsComeBack()
{
    MainWindowFixture f;
    fillRunnableProject(f, u"shop"_s);
    f.ui().CommandRunJob->click();
    // The Run question is asked and answered before the start is tried, so the failure is the
    // second box.
    QCOMPARE(f.boxes.size(), std::size_t(2));
    QCOMPARE(f.boxes[1].icon, QMessageBox::Warning);
    QVERIFY(f.boxes[1].text.startsWith(u"The crawl engine could not be started.\n"_s));
    QVERIFY(f.boxes[1].text.contains(QDir::toNativeSeparators(f.path(u"KSW"_s))));
    // The click had turned these off for the run. A failed start has to turn them on again, since
    // no engine will end and do it.
    for (QPushButton* button : f.ui().jobButtons())
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(!f.window->runMonitor().isActive());
}

void TestMainWindowCommands::viewOutputOpensTheReportFolder()
{
    MainWindowFixture f;
    fillRunnableProject(f, u"my shop"_s);
    f.ui().CommandViewOutput->click();
    // The space in the name must survive as part of one path. The fixture records the address in
    // f.opened, so its form can be compared.
    QCOMPARE(f.opened, QList<QUrl>{QUrl::fromLocalFile(f.folder() + u"/Reports/my shop"_s)});

    // A name that would lead out of Reports. The recorded list stays at one entry, so the refusal
    // comes before anything is opened.
    f.ui().TextProjectName->setText(u"../.."_s);
    f.ui().MenuViewOutput->trigger();
    QCOMPARE(f.opened.size(), 1);
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QCOMPARE(f.boxes[0].icon, QMessageBox::Warning);
}

void TestMainWindowCommands::webCommandsOpenTheirAddresses()
{
    MainWindowFixture f;
    f.ui().MenuUpdateCheck->trigger();
    f.ui().MenuDocumentation->trigger();
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments. The list also fixes the order in which the two were opened.
    QCOMPARE(f.opened, (QList<QUrl>{QUrl(f.window->identity().UpdateCheckURL),
                                    QUrl::fromLocalFile(f.folder() + u"/Kestrow.chm"_s)}));
}

void TestMainWindowCommands::desktopFailuresAreReported()
{
    MainWindowFixture f;
    const QUrl help = QUrl::fromLocalFile(f.folder() + u"/Kestrow.chm"_s);
    const QUrl pages = QUrl::fromLocalFile(f.folder() + u"/help/index.html"_s);
    const QString noProgram = u"no program on this desktop is set up to open it"_s;
    // Maps an address to the reason its opening fails; an address not in the map opens normally.
    // The help pages are left out at first, so the fallback can succeed.
    f.openFailures = {{QUrl(f.window->identity().UpdateCheckURL), noProgram}, {help, noProgram}};

    f.ui().MenuUpdateCheck->trigger();
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QCOMPARE(f.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(f.boxes[0].text, u"The update page could not be opened.\n"_s + f.window->identity().UpdateCheckURL +
                                  u": " + noProgram + u'.');

    // No viewer for the compiled help: its pages open in the browser instead, and only when they
    // cannot either is there a warning.
    f.ui().MenuDocumentation->trigger();
    // Failed attempts are recorded too, so the first entry is the update page from above and
    // mid(1) skips it. The rest shows the compiled help tried first, then the pages.
    QCOMPARE(f.opened.mid(1), (QList<QUrl>{help, pages}));
    // Still only the update page's warning: a fallback that works is silent.
    QCOMPARE(f.boxes.size(), std::size_t(1));
    f.openFailures.insert(pages, u"it does not exist or cannot be reached"_s);
    f.ui().MenuDocumentation->trigger();
    QCOMPARE(f.boxes.size(), std::size_t(2));
    // The warning names the pages, the last thing tried, and not the compiled help.
    QVERIFY2(f.boxes[1].text.startsWith(u"The documentation could not be opened.\n"_s +
                                        QDir::toNativeSeparators(f.folder() + u"/help/index.html"_s)),
             qPrintable(f.boxes[1].text));
}

void TestMainWindowCommands::quitClosesTheWindow()
{
    MainWindowFixture f;
    f.window->show();
    // Being on screen is enough here, as no check depends on the focus. Without it the window
    // would be invisible anyway and the last check would prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.ui().MenuQuit->trigger();
    QVERIFY(!f.window->isVisible());
}

QTEST_MAIN(TestMainWindowCommands)
#include "tst_mainwindowcommands.moc"
