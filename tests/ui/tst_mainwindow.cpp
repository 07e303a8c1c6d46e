/*
 * Checks the main window without running a crawl: its start-up state, captions, geometry, menus,
 * Tab order, and what turns its buttons on and off. Each test builds its own MainWindowFixture, so
 * typed text, recorded message boxes (f.boxes) and opened addresses (f.opened) do not carry over
 * to the next. Tests that follow the keyboard focus first show the window and wait until it is
 * active, because QApplication::focusWidget() is null while the program has no active window. The
 * others set and read widgets in a window that is never shown. Much of the checking rests on one
 * distinction: setting a text and refreshing the buttons are separate steps, so a button can lag
 * behind the fields until something triggers the refresh.
 */
#include "MainWindowFixture.h"

#include "ui/AboutBox.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>

using namespace Qt::StringLiterals;

// The main window's layout, start-up state, enable rules and keyboard behaviour.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithDefaultsAndFocusInProjectName();
    // Qt Test does not run a slot ending in _data as a test. It calls it before the slot of the
    // same name, which then runs once for each row of the table.
    void captions_data();
    void captions();
    void everyControlExplainsItselfInItsOwnToolTip();
    void layoutHasFixedFramesAndButtonRow();
    void textBoxesAndListsAreAnnouncedByTheirCaptions();
    void menusHaveTheirShortcutsAndAccessKeys();
    void menusAreReachedFromTheKeyboard_data();
    void menusAreReachedFromTheKeyboard();
    void tabOrderFollowsTheDescription();
    void refreshComesOnlyFromItsTriggers();
    void refreshRules();
    void menuShortcutsWinInsideTextBoxes();
};

void TestMainWindow::startsWithDefaultsAndFocusInProjectName()
{
    MainWindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));

    QCOMPARE(f.window->windowTitle(), u"Kestrow"_s);
    QCOMPARE(f.window->centralWidget()->size(), QSize(583, 493));
    QCOMPARE(QApplication::focusWidget(), f.ui().TextProjectName);
    // Compares the complete settings read back from the controls with the defaults, so a control
    // whose initial value differs from its default fails here even if no other check names it.
    QCOMPARE(f.window->currentSettings(), defaultProjectSettings(f.window->identity()));

    // These depend on the project name or the Start URL, and both are too empty at start to enable
    // them.
    for (QPushButton* button :
         {f.ui().CommandSaveJob, f.ui().CommandRunJob, f.ui().CommandViewLog, f.ui().CommandViewOutput})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    for (QPushButton* button : {f.ui().CommandNewJob, f.ui().CommandLoadJob, f.ui().CommandQuit})
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(!f.ui().TextHTMLHelpProg->isEnabled());
    QVERIFY(!f.ui().ComboHTMLHelpDisplayType->isEnabled());
    QVERIFY(!f.ui().ComboUserAgent->isEditable());
    QVERIFY(!f.ui().ComboHTMLHelpDisplayType->isEditable());

    // The timer is looked up by type and object name, so renaming the object breaks this test even
    // if its behaviour stays the same.
    const auto* timer = f.window->findChild<QTimer*>(u"TimerKSW"_s);
    QVERIFY(timer);
    QVERIFY(!timer->isActive());
    QCOMPARE(timer->interval(), 0);
    // No project file is read at start-up, and none is written.
    QVERIFY(QDir(f.folder()).entryList(QDir::Files).isEmpty());
}

// The rows are chosen to reach the three kinds of widget that captions() can read: check boxes and
// push buttons, a label, and a group box. The first column is the object name, not the caption.
void TestMainWindow::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    QTest::newRow("internal links") << u"CheckCheckSiteInternalLinks"_s << u"Check Internal Links"_s;
    QTest::newRow("robots file") << u"CheckUseRobotsTextFile"_s << u"Obey Robots Text File"_s;
    QTest::newRow("search") << u"CheckCreateJavaScriptSearchFacility"_s << u"Create Website Search Facilities"_s;
    QTest::newRow("view output") << u"CommandViewOutput"_s << u"View Output"_s;
    QTest::newRow("quit") << u"CommandQuit"_s << u"Quit"_s;
    QTest::newRow("TOC label") << u"Label1"_s << u"Table of Contents Prefix to Trim:"_s;
    QTest::newRow("report frame") << u"FrameReportSettings"_s << u"Report Settings"_s;
}

void TestMainWindow::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);

    MainWindowFixture f;
    // findChild() searches the whole widget tree and returns null when no object has the name. The
    // check after it makes a misspelt row fail with its name instead of falling through to the
    // casts.
    auto* widget = f.window->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    // QWidget has no caption of its own, so the type decides where to read it. Check boxes and
    // push buttons share the QAbstractButton branch. The comparison is exact: a text of "&Quit"
    // would not equal "Quit", so an access key added to one of these captions shows up as a
    // failure.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), caption);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        QCOMPARE(label->text(), caption);
    else if (auto* frame = qobject_cast<QGroupBox*>(widget))
        QCOMPARE(frame->title(), caption);
    else
        QFAIL("no caption to compare");
}

void TestMainWindow::everyControlExplainsItselfInItsOwnToolTip()
{
    // What the user sets or presses carries a tool tip of its own, saying more than its caption;
    // captions and frames carry none.
    MainWindowFixture f;
    const MainWindowControls& ui = f.ui();
    // The controls are listed by hand, so a new input control is not covered until it is added
    // here. The job buttons come from jobButtons() instead.
    QList<QWidget*> controls = {ui.TextProjectName,
                                ui.TextStartURL,
                                ui.TextBaseURL,
                                ui.ComboUserAgent,
                                ui.TextIgnoreURLsString,
                                ui.CheckUseURLQueryStrings,
                                ui.CheckCaseSensitiveServer,
                                ui.CheckUseRobotsTextFile,
                                ui.CheckUseRobotsMetaTag,
                                ui.CheckCheckSiteInternalLinks,
                                ui.CheckCheckSiteExternalLinks,
                                ui.CheckHTMLHelpOutput,
                                ui.ComboHTMLHelpDisplayType,
                                ui.TextHTMLHelpProg,
                                ui.CheckCreateJavaScriptSearchFacility,
                                ui.TextTOCPrefix};
    for (QPushButton* button : ui.jobButtons())
        controls.append(button);
    QSet<QString> toolTips;
    for (const QWidget* control : controls) {
        const QString tip = control->toolTip();
        QVERIFY2(!tip.isEmpty(), qPrintable(control->objectName()));
        // Text boxes and lists are not buttons and have no caption to measure, so for them a
        // non-empty tip is enough. For "Quit", with 4 characters, the tip needs at least 5.
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            QVERIFY2(tip.size() > button->text().size(), qPrintable(control->objectName()));
        // The lookup has to come before the insert, or each tip would find itself in the set and
        // count as a repeat.
        QVERIFY2(!toolTips.contains(tip), qPrintable(control->objectName() + u" repeats another tool tip"_s));
        toolTips.insert(tip);
    }
    // The casts give the braced list a single element type; labels and group boxes mixed as they
    // are would not deduce one.
    for (const QWidget* caption :
         {static_cast<QWidget*>(ui.Label1), static_cast<QWidget*>(ui.LabelProjectName),
          static_cast<QWidget*>(ui.FrameReportSettings), static_cast<QWidget*>(ui.FrameJobManager)})
        QVERIFY2(caption->toolTip().isEmpty(), qPrintable(caption->objectName()));
}

void TestMainWindow::layoutHasFixedFramesAndButtonRow()
{
    MainWindowFixture f;
    const QList<QGroupBox*> frames = {f.ui().FrameProjectSettings, f.ui().FrameWebRobotSettings,
                                      f.ui().FrameReportSettings, f.ui().FrameJobManager};
    const QList<int> heights = {129, 153, 105, 65};
    // The frames are stacked with a gap of 8 above each, so the expected top is the sum of what
    // lies above. With the heights listed, the tops come to 8, 145, 306 and 419, and the last
    // frame ends at 484 inside the central widget's height of 493.
    int top = 8;
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(frames[i]->geometry(), QRect(8, top, 569, heights[i]));
        top += heights[i] + 8;
    }
    const QList<QPushButton*> row = {f.ui().CommandNewJob, f.ui().CommandLoadJob, f.ui().CommandSaveJob,
                                     f.ui().CommandRunJob, f.ui().CommandViewLog, f.ui().CommandViewOutput,
                                     f.ui().CommandQuit};
    // Only distances from the first button are checked, not where the row itself starts. A step of
    // 80 with a width of 73 leaves a gap of 7, so the seventh button begins 480 to the right of
    // the first.
    for (int i = 0; i < row.size(); ++i) {
        QCOMPARE(row[i]->size(), QSize(73, 25));
        QCOMPARE(row[i]->x(), row[0]->x() + 80 * i);
        QCOMPARE(row[i]->y(), row[0]->y());
    }
    // The controls keep their places when the window is resized.
    const QRect before = f.ui().TextTOCPrefix->geometry();
    // The new size is larger than the start size both ways, so a layout that stretched or moved
    // its contents would change the geometry copied above.
    f.window->resize(900, 700);
    QCOMPARE(f.ui().TextTOCPrefix->geometry(), before);
}

void TestMainWindow::textBoxesAndListsAreAnnouncedByTheirCaptions()
{
    MainWindowFixture f;
    const QList<QPair<QWidget*, QString>> expected = {
        {f.ui().TextProjectName, u"Project Name:"_s},
        {f.ui().TextStartURL, u"Start URL:"_s},
        {f.ui().TextBaseURL, u"Base URL:"_s},
        {f.ui().ComboUserAgent, u"User Agent:"_s},
        {f.ui().TextIgnoreURLsString, u"Ignore String:"_s},
        {f.ui().ComboHTMLHelpDisplayType, u"HTML Help Display Type:"_s},
        {f.ui().TextHTMLHelpProg, u"HTML Help Program Location:"_s},
        {f.ui().TextTOCPrefix, u"Table of Contents Prefix to Trim:"_s},
    };
    const QList<QLabel*> labels = f.window->findChildren<QLabel*>();
    for (const auto& [control, caption] : expected) {
        // The search goes from control to label, because a buddy link is stored in the label only.
        // It is this link that ties the caption to the control, not their positions side by side.
        const auto buddyOf =
            std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == control; });
        // This has to precede the dereference below: without a label for the control, the iterator
        // is end().
        QVERIFY2(buddyOf != labels.end(), qPrintable(control->objectName()));
        QCOMPARE((*buddyOf)->text(), caption);
        // What a screen reader says of it: a drop-down list too is named by its caption, not its entry.
        QCOMPARE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name), caption);
    }
}

void TestMainWindow::menusHaveTheirShortcutsAndAccessKeys()
{
    MainWindowFixture f;
    // The empty sequence in the last entry is a check too: that command must have no shortcut.
    const QList<QPair<QString, QKeySequence>> items = {
        {u"MenuNew"_s, QKeySequence(u"Ctrl+N"_s)},
        {u"MenuLoad"_s, QKeySequence(u"Ctrl+L"_s)},
        {u"MenuSave"_s, QKeySequence(u"Ctrl+S"_s)},
        {u"MenuRun"_s, QKeySequence(u"F5"_s)},
        {u"MenuViewLog"_s, QKeySequence(u"Ctrl+I"_s)},
        {u"MenuViewOutput"_s, QKeySequence(u"Ctrl+O"_s)},
        {u"MenuCrawlSettings"_s, QKeySequence(u"Ctrl+E"_s)},
        {u"MenuQuit"_s, QKeySequence(u"Ctrl+Q"_s)},
        {u"MenuDocumentation"_s, QKeySequence(u"Ctrl+H"_s)},
        {u"MenuAbout"_s, QKeySequence(u"Ctrl+A"_s)},
        {u"MenuUpdateCheck"_s, QKeySequence()},
    };
    // A missing action stops the test with its name before the pointer is used. Visibility and
    // enabled state are checked with the shortcut, since Qt does not fire the shortcut of a
    // disabled or hidden action.
    for (const auto& [name, shortcut] : items) {
        auto* action = f.window->findChild<QAction*>(name);
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(action->shortcut(), shortcut);
        QVERIFY(action->isEnabled() && action->isVisible());
    }
    // Off until the loaded project has a stopped crawl to go on from.
    QCOMPARE(f.ui().MenuResumeRun->shortcut(), QKeySequence(u"Ctrl+F5"_s));
    QVERIFY(!f.ui().MenuResumeRun->isEnabled());

    // The entries read as the description words them, each with an access key of its own among its
    // neighbours; no menu has separators.
    const QList<QPair<QWidget*, QStringList>> menus = {
        {f.window->menuBar(), {u"Job Manager"_s, u"Check for Updates"_s, u"Help"_s}},
        {f.ui().JobManager,
         {u"New"_s, u"Load"_s, u"Save"_s, u"Run"_s, u"Resume Run"_s, u"View Log"_s, u"View Output"_s,
          u"Crawl Settings..."_s, u"Stop Run"_s, u"Quit"_s}},
        {f.ui().MenuHelp, {u"Documentation"_s, u"About"_s}},
    };
    // Each menu is read twice: through its accessibility interface for the wording and order of
    // its entries, then through its actions for separators and access keys.
    for (const auto& [menu, captions] : menus) {
        QStringList names;
        // Declared inside the loop, so a key must be unique within one menu only; the same letter
        // may serve again in another.
        QStringList keys;
        // The interface belongs to Qt's accessibility cache and must not be deleted here. Its
        // names come without the "&" that marks an access key, which is why they can be compared
        // with the plain captions.
        QAccessibleInterface* entries = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; i < entries->childCount(); ++i)
            names << entries->child(i)->text(QAccessible::Name);
        QCOMPARE(names, captions);
        for (QAction* action : menu->actions()) {
            QVERIFY(!action->isSeparator());
            // mnemonic() turns a marked letter into an Alt sequence, "&New" into Alt+N for
            // instance, and gives an empty sequence when nothing is marked. The check below
            // therefore catches both a missing key and a doubled one.
            const QString key = QKeySequence::mnemonic(action->text()).toString();
            QVERIFY2(!key.isEmpty() && !keys.contains(key), qPrintable(action->text()));
            keys << key;
        }
    }
}

void TestMainWindow::menusAreReachedFromTheKeyboard_data()
{
    QTest::addColumn<QString>("keys");     // one after another, with ", " between them
    QTest::addColumn<QString>("openMenu"); // the menu left open, if any
    QTest::addColumn<QString>("command");  // the command that ran, if any: "about" or "update check"

    QTest::newRow("F10 opens the first menu") << u"F10"_s << u"JobManager"_s << QString();
    QTest::newRow("Alt+J opens Job Manager") << u"Alt+J"_s << u"JobManager"_s << QString();
    QTest::newRow("Alt+H opens Help") << u"Alt+H"_s << u"MenuHelp"_s << QString();
    // The second key carries no Alt: once a menu is open, the letter alone picks the entry. The
    // menu closes as the command runs, so no open menu is expected.
    QTest::newRow("A in Help is About") << u"Alt+H, A"_s << QString() << u"about"_s;
    QTest::newRow("Alt+C checks for updates") << u"Alt+C"_s << QString() << u"update check"_s;
    // Right moves from Job Manager to the update check, an entry of the menu bar that is itself a
    // command, so Return runs it instead of opening a menu.
    QTest::newRow("F10 and the arrows reach the update check")
        << u"F10, Right, Return"_s << QString() << u"update check"_s;
    // One Right more than the row above goes on to Help. Down then moves to its second entry,
    // About, which Return runs.
    QTest::newRow("F10 and the arrows pass the update check")
        << u"F10, Right, Right, Down, Return"_s << QString() << u"about"_s;
    QTest::newRow("Escape leaves the menus") << u"F10, Escape, Escape"_s << QString() << QString();
}

void TestMainWindow::menusAreReachedFromTheKeyboard()
{
    QFETCH(QString, keys);
    MainWindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));

    // Each key goes where the user's would: to the open menu, else to the widget with the focus.
    for (const QString& key : keys.split(u", "_s)) {
        // A sequence of a single key press holds its key and modifiers at index 0: "Alt+H" gives
        // the H key with the Alt modifier. The row text is split first because QKeySequence would
        // itself read ", " as one sequence of several presses.
        const QKeyCombination combination = QKeySequence(key)[0];
        // Looked up again for each key, because the key before may have opened or closed a menu.
        QWidget* target = QApplication::activePopupWidget();
        QTest::keyClick(target ? target : QApplication::focusWidget(), combination.key(),
                        combination.keyboardModifiers());
    }
    QWidget* openMenu = QApplication::activePopupWidget();
    const QString openMenuName = openMenu ? openMenu->objectName() : QString();
    // The name was taken above, while the menu was still open. An open popup keeps hold of
    // keyboard and mouse input, so it is closed before the test ends.
    if (openMenu)
        openMenu->close();
    QString command;
    if (f.window->aboutBox())
        command = u"about"_s;
    else if (f.opened == QList<QUrl>{QUrl(f.window->identity().UpdateCheckURL)})
        command = u"update check"_s;
    // QTEST compares with the column of that name in the current row, which is why only "keys" is
    // fetched above.
    QTEST(openMenuName, "openMenu");
    QTEST(command, "command");
    if (command.isEmpty() && openMenuName.isEmpty()) // the focus is back where it was
        QCOMPARE(QApplication::focusWidget(), f.ui().TextProjectName);
}

void TestMainWindow::tabOrderFollowsTheDescription()
{
    MainWindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // Enable everything that the refresh rules can disable, so no control is skipped.
    f.ui().TextProjectName->setText(u"p"_s);
    f.ui().TextStartURL->setText(u"http://p/"_s);
    // The tick comes after the texts on purpose: toggling it runs the refresh, which then sees
    // both of them. Setting the project name alone would leave the buttons disabled.
    f.ui().CheckHTMLHelpOutput->setChecked(true);

    // One full round starting after the project name, so the name box comes last: 23 Tabs from
    // there must lead back to it.
    const QStringList expected = {
        u"TextStartURL"_s,
        u"TextBaseURL"_s,
        u"ComboUserAgent"_s,
        u"TextIgnoreURLsString"_s,
        u"CheckCaseSensitiveServer"_s,
        u"CheckUseURLQueryStrings"_s,
        u"CheckUseRobotsTextFile"_s,
        u"CheckUseRobotsMetaTag"_s,
        u"CheckCheckSiteInternalLinks"_s,
        u"CheckCheckSiteExternalLinks"_s,
        u"CommandNewJob"_s,
        u"CommandLoadJob"_s,
        u"CommandSaveJob"_s,
        u"CommandRunJob"_s,
        u"CommandViewLog"_s,
        u"CommandViewOutput"_s,
        u"CommandQuit"_s,
        u"CheckHTMLHelpOutput"_s,
        u"TextHTMLHelpProg"_s,
        u"ComboHTMLHelpDisplayType"_s,
        u"CheckCreateJavaScriptSearchFacility"_s,
        u"TextTOCPrefix"_s,
        u"TextProjectName"_s,
    };
    f.ui().TextProjectName->setFocus();
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The key goes to whichever widget has the focus at that moment, so each step starts from
        // where the last one ended. A wrong stop shows in the list compared below.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);

    // Disabled controls are skipped.
    f.ui().CheckHTMLHelpOutput->setChecked(false);
    // In the full round the program box and the display type follow this tick box. With both
    // disabled, one Tab must land on the search box behind them.
    f.ui().CheckHTMLHelpOutput->setFocus();
    QTest::keyClick(f.ui().CheckHTMLHelpOutput, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.ui().CheckCreateJavaScriptSearchFacility);
}

void TestMainWindow::refreshComesOnlyFromItsTriggers()
{
    MainWindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // The Run button serves as a probe. A refresh sets it from the project name, so after the name
    // is changed, the button keeps its old state until a refresh really happens.
    const auto runEnabled = [&] { return f.ui().CommandRunJob->isEnabled(); };

    // Typing and Return in a box that refreshes on focus loss change nothing yet.
    f.ui().TextProjectName->setFocus();
    QTest::keyClicks(f.ui().TextProjectName, u"shop"_s);
    QTest::keyClick(f.ui().TextProjectName, Qt::Key_Return);
    QVERIFY(!runEnabled());
    // Neither do the lists, the TOC prefix and the search box.
    f.ui().ComboUserAgent->setCurrentIndex(3);
    f.ui().ComboHTMLHelpDisplayType->setCurrentIndex(1);
    f.ui().TextTOCPrefix->setText(u"x"_s);
    f.ui().CheckCreateJavaScriptSearchFacility->setChecked(true);
    QVERIFY(!runEnabled());
    // Losing the focus does.
    QTest::keyClick(f.ui().TextProjectName, Qt::Key_Tab);
    QVERIFY(runEnabled());

    // Each text change of the Ignore String and HTML Help Program boxes refreshes, set by the
    // program as well as typed.
    f.ui().TextProjectName->setText(QString());
    // The name is empty now but the button is still on, which proves that setText() on this box
    // did not refresh. The next line, a change in another box, then turns it off.
    QVERIFY(runEnabled());
    f.ui().TextIgnoreURLsString->setText(u"a"_s);
    QVERIFY(!runEnabled());
    f.ui().TextProjectName->setText(u"shop"_s);
    // The HTML Help tick is off, so this box is disabled, but a text set by the program still
    // reports its change and refreshes.
    f.ui().TextHTMLHelpProg->setText(u"/usr/bin/chmcmd"_s);
    QVERIFY(runEnabled());

    // Each tick box click refreshes.
    for (QCheckBox* box :
         {f.ui().CheckUseURLQueryStrings, f.ui().CheckCaseSensitiveServer, f.ui().CheckUseRobotsTextFile,
          f.ui().CheckUseRobotsMetaTag, f.ui().CheckCheckSiteInternalLinks, f.ui().CheckCheckSiteExternalLinks,
          f.ui().CheckHTMLHelpOutput}) {
        // Picks the name that makes the next refresh flip the button: empty while it is on, "shop"
        // while it is off. The first box therefore has to turn Run off, the second on again, and
        // so on; a box that does not refresh leaves the state as it was.
        f.ui().TextProjectName->setText(runEnabled() ? QString() : u"shop"_s);
        const bool before = runEnabled();
        // A check box reacts to clicks on its tick and text only, and its centre may be blank, so
        // the click is aimed near the left edge at half height.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY2(runEnabled() != before, qPrintable(box->objectName()));
    }
}

void TestMainWindow::refreshRules()
{
    MainWindowFixture f;
    // A blank counts as text; Save follows the Start URL only.
    f.ui().TextProjectName->setText(u" "_s);
    f.ui().TextStartURL->setText(QString());
    // The window is not shown, so no box loses the focus, and setting these texts would not
    // refresh by itself.
    f.window->RefreshJobControls();
    QVERIFY(f.ui().CommandRunJob->isEnabled() && f.ui().CommandViewLog->isEnabled() &&
            f.ui().CommandViewOutput->isEnabled());
    QVERIFY(!f.ui().CommandSaveJob->isEnabled());
    f.ui().TextProjectName->setText(QString());
    // Not a usable address, but the refresh only asks whether there is text; the prefix is checked
    // when Run is used.
    f.ui().TextStartURL->setText(u"x"_s);
    f.window->RefreshJobControls();
    QVERIFY(!f.ui().CommandRunJob->isEnabled());
    QVERIFY(f.ui().CommandSaveJob->isEnabled());

    // The HTML Help controls follow their tick and keep their values while disabled.
    f.ui().CheckHTMLHelpOutput->setChecked(true);
    // No call to RefreshJobControls() is needed here: the change of the tick triggers it, even
    // when made by the program.
    QVERIFY(f.ui().TextHTMLHelpProg->isEnabled() && f.ui().ComboHTMLHelpDisplayType->isEnabled());
    f.ui().TextHTMLHelpProg->setText(u"/usr/bin/chmcmd"_s);
    f.ui().CheckHTMLHelpOutput->setChecked(false);
    QVERIFY(!f.ui().TextHTMLHelpProg->isEnabled());
    QCOMPARE(f.ui().TextHTMLHelpProg->text(), u"/usr/bin/chmcmd"_s);

    // New, Load and Quit are never touched by the refresh.
    f.window->DisableJobButtons();
    // The refresh turns on only what it governs. The three buttons compared next stay off after
    // DisableJobButtons() until something else enables them.
    f.window->RefreshJobControls();
    QVERIFY(!f.ui().CommandNewJob->isEnabled() && !f.ui().CommandLoadJob->isEnabled() &&
            !f.ui().CommandQuit->isEnabled());
}

void TestMainWindow::menuShortcutsWinInsideTextBoxes()
{
    MainWindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.ui().TextProjectName->setFocus();
    QTest::keyClicks(f.ui().TextProjectName, u"abc"_s);

    // Ctrl+H would delete a character in a text box; here it opens the documentation.
    QTest::keySequence(f.window.get(), QKeySequence(u"Ctrl+H"_s));
    QCOMPARE(f.opened, QList<QUrl>{QUrl::fromLocalFile(f.path(u"Kestrow.chm"_s))});
    // The text is still whole, so the key reached the menu and not the box as well.
    QCOMPARE(f.ui().TextProjectName->text(), u"abc"_s);

    // Ctrl+A would select all.
    QTest::keyClick(f.ui().TextProjectName, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!f.ui().TextProjectName->hasSelectedText());

    // F5 runs Run even while its button is disabled: the Start URL check answers.
    QVERIFY(!f.ui().CommandRunJob->isEnabled());
    QTest::keyClick(f.ui().TextProjectName, Qt::Key_F5);
    // Exactly one box: the name "abc" passes, the empty Start URL does not, and the command ends
    // there without the Run question.
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QCOMPARE(f.boxes[0].text, u"The Start URL must contain the http:// or https:// prefix"_s);
    QCOMPARE(QApplication::focusWidget(), f.ui().TextStartURL);
}

// The .moc include has to follow the class, because Q_OBJECT is used in a source file and the
// generated code needs the complete class.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
