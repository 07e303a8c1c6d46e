/*
 * Builds the main window's form at fixed pixel places and leaves a pointer to each control in the
 * MainWindowControls it is handed, through which MainWindow later reads, switches and relabels
 * them. buildMainWindowControls is the way in: it sets the font, makes the client area, then runs
 * one builder per frame, one for the menus and one for the status bar. A caption label is made
 * before its field, because the field becomes its buddy, and the Tab order comes last, because it
 * links finished widgets. Qt parents own the widgets; the struct only points at them.
 */
#include "MainWindowControls.h"

#include "ui/AccessibleInterfaces.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

using namespace Qt::StringLiterals;

namespace {

// The client area at 96 dots per inch, and the common geometry of the frames.
constexpr int ClientWidth = MainWindow::ClientSize.width();
constexpr int FrameLeft = 8;
constexpr int FrameWidth = 569;
constexpr int RowHeight = 25;
constexpr int TextColumnLeft = 96;
// Counted from the frame's left edge, so the text column ends at 96 + 465 = 561, 8 pixels inside a
// frame 569 wide. The right-hand report fields and the last job button end at 561 too.
constexpr int TextColumnWidth = 465;

// The parent owns the new widget and is also the origin of geometry, so a control in a frame is
// placed relative to that frame, not to the window. No layout is involved: the rectangle does not
// grow with the text or the font.
template <typename T> T* place(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* widget = new T(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// Frames share their left edge and width, so a caller gives only top and height. They stack with
// gaps of 8: 8 + 129 = 137, next at 145; 145 + 153 = 298, next at 306; 306 + 105 = 411, next at
// 419. Making one taller means moving those below it.
QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, int top, int height)
{
    auto* box = place<QGroupBox>(parent, name, QRect(FrameLeft, top, FrameWidth, height));
    box->setTitle(caption);
    return box;
}

// The caption is not measured, so a longer wording needs a wider rectangle from the caller or it
// is cut off.
QLabel* label(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry)
{
    auto* widget = place<QLabel>(parent, name, geometry);
    widget->setText(caption);
    return widget;
}

// The caption label must exist already, since the new box becomes its buddy. That ties the two
// together for assistive technology, and an '&' in the caption would make its letter move the
// focus here.
QLineEdit* textBox(QWidget* parent, const QString& name, const QString& toolTip, const QRect& geometry, QLabel* caption)
{
    auto* widget = place<QLineEdit>(parent, name, geometry);
    widget->setToolTip(toolTip);
    caption->setBuddy(widget);
    return widget;
}

// Returns an empty list: the builders here add no entries to it. As with textBox, the caption
// label has to be made first.
QComboBox* dropDown(QWidget* parent, const QString& name, const QString& toolTip, const QRect& geometry,
                    QLabel* caption)
{
    // Runs before the combo box is made, and again for each further one, so the call has to bear
    // being repeated.
    installAccessibleInterfaces(); // names a drop-down list by its caption, as a text box is named
    auto* widget = place<QComboBox>(parent, name, geometry);
    widget->setEditable(false);
    widget->setToolTip(toolTip);
    caption->setBuddy(widget);
    return widget;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption, const QString& toolTip,
                    const QRect& geometry)
{
    auto* widget = place<QCheckBox>(parent, name, geometry);
    widget->setText(caption);
    widget->setToolTip(toolTip);
    return widget;
}

// The index is the slot from the left: a button is 73 wide in a pitch of 80, which leaves gaps of
// 7. Slot 0 starts at 8, and slot 6 at 8 + 480 = 488 and ends at 561.
QPushButton* jobButton(QWidget* parent, const QString& name, const QString& caption, const QString& toolTip, int index)
{
    auto* widget = place<QPushButton>(parent, name, QRect(8 + 80 * index, 26, 73, 25));
    widget->setText(caption);
    widget->setToolTip(toolTip);
    widget->setAutoDefault(false);
    return widget;
}

// The item goes to the end of the menu, so the order of the calls is the order on screen. The
// action starts enabled; a caller that disables it also silences its shortcut key.
QAction* menuItem(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

// Makes a line one pixel high across the whole client area, coloured by a palette role instead of
// a fixed colour, so it suits the desktop's theme.
QFrame* etchedLine(QWidget* parent, const QString& name, int top, QPalette::ColorRole role)
{
    auto* line = place<QFrame>(parent, name, QRect(0, top, ClientWidth, 1));
    // The frame is given no shape to draw, so this fill, done in the palette's Window colour, is
    // what makes the line visible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    // The colour is read from the inactive group but set for all groups, so the line keeps its
    // shade when the window gains or loses the focus.
    palette.setColor(QPalette::Window, palette.color(QPalette::Inactive, role));
    line->setPalette(palette);
    return line;
}

void buildProjectSettings(QWidget* client, MainWindowControls& ui)
{
    QGroupBox* f = ui.FrameProjectSettings = frame(client, u"FrameProjectSettings"_s, u"Project Settings"_s, 8, 129);
    // Rows start at 24, 56 and 88. A label 17 high sits 4 lower than its box of 25, as (25 - 17) /
    // 2 = 4, so their middles line up. The last box ends at 113, inside the frame's 129.
    const auto row = [](int index) { return 24 + 32 * index; };
    ui.LabelProjectName = label(f, u"LabelProjectName"_s, u"Project Name:"_s, QRect(8, row(0) + 4, 86, 17));
    ui.TextProjectName = textBox(f, u"TextProjectName"_s, u"The name of this project"_s,
                                 QRect(TextColumnLeft, row(0), TextColumnWidth, RowHeight), ui.LabelProjectName);
    ui.LabelStartURL = label(f, u"LabelStartURL"_s, u"Start URL:"_s, QRect(8, row(1) + 4, 86, 17));
    ui.TextStartURL = textBox(f, u"TextStartURL"_s,
                              u"The URL from which the web robot will start crawling the website (e.g. "
                              u"http://www.example.com/index.html)"_s,
                              QRect(TextColumnLeft, row(1), TextColumnWidth, RowHeight), ui.LabelStartURL);
    ui.LabelBaseURL = label(f, u"LabelBaseURL"_s, u"Base URL:"_s, QRect(8, row(2) + 4, 86, 17));
    ui.TextBaseURL = textBox(f, u"TextBaseURL"_s,
                             u"May be optionally specified in order to restrict the web robot to a specific part of "
                             u"the website. Refer to the documentation for further information"_s,
                             QRect(TextColumnLeft, row(2), TextColumnWidth, RowHeight), ui.LabelBaseURL);
}

// The two text rows keep the pitch of the project frame, but as plain numbers (boxes at 24 and 56,
// labels at 28 and 60), so a change to the row formula there does not reach them.
void buildWebRobotSettings(QWidget* client, MainWindowControls& ui)
{
    QGroupBox* f = ui.FrameWebRobotSettings =
        frame(client, u"FrameWebRobotSettings"_s, u"Web Robot Settings"_s, 145, 153);
    ui.LabelUserAgent = label(f, u"LabelUserAgent"_s, u"User Agent:"_s, QRect(8, 28, 86, 17));
    ui.ComboUserAgent = dropDown(f, u"ComboUserAgent"_s,
                                 u"The value of HTTP_USER_AGENT the web robot will present to the server when "
                                 u"crawling a website"_s,
                                 QRect(TextColumnLeft, 24, TextColumnWidth, RowHeight), ui.LabelUserAgent);
    ui.LabelIgnoreURLsString = label(f, u"LabelIgnoreURLsString"_s, u"Ignore String:"_s, QRect(8, 60, 86, 17));
    ui.TextIgnoreURLsString = textBox(f, u"TextIgnoreURLsString"_s,
                                      u"The web robot will not index or follow links from URLs matching this regular "
                                      u"expression"_s,
                                      QRect(TextColumnLeft, 56, TextColumnWidth, RowHeight), ui.LabelIgnoreURLsString);

    // A grid of three columns and two rows below the text rows. Columns start at 8, 184 and 360,
    // rows at 90 and 118; the last cell ends at 530 across and 139 down, within the frame's 569 by
    // 153.
    const auto cell = [](int column, int row) { return QRect(8 + 176 * column, 90 + 28 * row, 170, 21); };
    ui.CheckUseURLQueryStrings = checkBox(f, u"CheckUseURLQueryStrings"_s, u"Use URL Query Strings"_s,
                                          u"If ticked the web robot will retain URL Query Strings"_s, cell(0, 0));
    ui.CheckCaseSensitiveServer =
        checkBox(f, u"CheckCaseSensitiveServer"_s, u"Case Sensitive Server"_s,
                 u"If ticked the web robot will assume URLs are case sensitive"_s, cell(0, 1));
    ui.CheckUseRobotsTextFile =
        checkBox(f, u"CheckUseRobotsTextFile"_s, u"Obey Robots Text File"_s,
                 u"If ticked the web robot will not visit URLs listed in a website's robots.txt file"_s, cell(1, 0));
    ui.CheckUseRobotsMetaTag =
        checkBox(f, u"CheckUseRobotsMetaTag"_s, u"Obey Robots Meta Tag"_s,
                 u"If ticked the web robot will obey robots meta tags found in pages"_s, cell(1, 1));
    ui.CheckCheckSiteInternalLinks =
        checkBox(f, u"CheckCheckSiteInternalLinks"_s, u"Check Internal Links"_s,
                 u"If ticked then a website's internal links will be checked|"_s, cell(2, 0));
    ui.CheckCheckSiteExternalLinks =
        checkBox(f, u"CheckCheckSiteExternalLinks"_s, u"Check External Links"_s,
                 u"If ticked then a website's external links will be checked|"_s, cell(2, 1));
}

// The fields here are 23 high instead of RowHeight, and each place is written out singly. The
// bottom row is tight: the check box ends at 218, the label runs from 222 to 406 and the field
// starts at 408, so widening one of them means narrowing another.
void buildReportSettings(QWidget* client, MainWindowControls& ui)
{
    QGroupBox* f = ui.FrameReportSettings = frame(client, u"FrameReportSettings"_s, u"Report Settings"_s, 306, 105);
    ui.CheckHTMLHelpOutput = checkBox(f, u"CheckHTMLHelpOutput"_s, u"Create HTML Help Report"_s,
                                      u"If ticked an HTML Help report is generated (may not work on some websites - "
                                      u"see documentation for more information)"_s,
                                      QRect(8, 22, 200, 21));
    ui.LabelHTMLHelpDisplayType =
        label(f, u"LabelHTMLHelpDisplayType"_s, u"HTML Help Display Type:"_s, QRect(284, 24, 152, 17));
    ui.ComboHTMLHelpDisplayType = dropDown(f, u"ComboHTMLHelpDisplayType"_s, u"Display option for HTML Help Report"_s,
                                           QRect(440, 20, 121, 23), ui.LabelHTMLHelpDisplayType);
    ui.LabelHTMLHelpProg = label(f, u"LabelHTMLHelpProg"_s, u"HTML Help Program Location:"_s, QRect(8, 50, 176, 17));
    ui.TextHTMLHelpProg = textBox(f, u"TextHTMLHelpProg"_s, u"The disk location of the hhc.exe HTML Help Compiler"_s,
                                  QRect(186, 46, 375, 23), ui.LabelHTMLHelpProg);
    ui.CheckCreateJavaScriptSearchFacility =
        checkBox(f, u"CheckCreateJavaScriptSearchFacility"_s, u"Create Website Search Facilities"_s,
                 u"If ticked ASP, ASP.NET and JavaScript search facilities are created for the website (this option "
                 u"also enhances other reports)"_s,
                 QRect(8, 74, 210, 21));
    ui.Label1 = label(f, u"Label1"_s, u"Table of Contents Prefix to Trim:"_s, QRect(222, 78, 184, 17));
    ui.TextTOCPrefix =
        textBox(f, u"TextTOCPrefix"_s, u"Optionally trim a common prefix from page titles in the table of contents"_s,
                QRect(408, 74, 153, 23), ui.Label1);
}

// Each button needs a slot of its own, or two would cover each other. The order on screen is
// separate from that in jobButtons() and in setTabOrder, so a new button has to be entered in
// those lists as well.
void buildJobManager(QWidget* client, MainWindowControls& ui)
{
    QGroupBox* f = ui.FrameJobManager = frame(client, u"FrameJobManager"_s, u"Job Manager"_s, 419, 65);
    ui.CommandNewJob = jobButton(f, u"CommandNewJob"_s, u"New"_s, u"Create a new job"_s, 0);
    ui.CommandLoadJob = jobButton(f, u"CommandLoadJob"_s, u"Load"_s, u"Load an existing job"_s, 1);
    ui.CommandSaveJob = jobButton(f, u"CommandSaveJob"_s, u"Save"_s, u"Save the current job"_s, 2);
    ui.CommandRunJob =
        jobButton(f, u"CommandRunJob"_s, u"Run"_s, u"Run the current job with the specified options"_s, 3);
    ui.CommandViewLog = jobButton(f, u"CommandViewLog"_s, u"View Log"_s, u"View the logfile for the current job"_s, 4);
    ui.CommandViewOutput = jobButton(f, u"CommandViewOutput"_s, u"View Output"_s,
                                     u"View the output from this job (main report page is default.htm)"_s, 5);
    ui.CommandQuit = jobButton(f, u"CommandQuit"_s, u"Quit"_s, u"Quit Kestrow"_s, 6);
}

// Every caption marks its access key with '&' (Alt and the letter on the menu bar, the letter alone in
// an open menu), which shows underlined; the words stay those of the description, and assistive
// technology reads them without the marker. The letters of the bar's entries differ from one another,
// and so do those of the items of one menu: give a new entry a letter not yet taken there.
void buildMenus(QMainWindow* window, MainWindowControls& ui)
{
    QMenuBar* bar = window->menuBar();
    ui.JobManager = bar->addMenu(u"&Job Manager"_s);
    ui.JobManager->setObjectName(u"JobManager"_s);
    ui.MenuNew = menuItem(ui.JobManager, u"MenuNew"_s, u"&New"_s, QKeySequence(Qt::CTRL | Qt::Key_N));
    ui.MenuLoad = menuItem(ui.JobManager, u"MenuLoad"_s, u"&Load"_s, QKeySequence(Qt::CTRL | Qt::Key_L));
    ui.MenuSave = menuItem(ui.JobManager, u"MenuSave"_s, u"&Save"_s, QKeySequence(Qt::CTRL | Qt::Key_S));
    ui.MenuRun = menuItem(ui.JobManager, u"MenuRun"_s, u"&Run"_s, QKeySequence(Qt::Key_F5));
    ui.MenuResumeRun =
        menuItem(ui.JobManager, u"MenuResumeRun"_s, u"Res&ume Run"_s, QKeySequence(Qt::CTRL | Qt::Key_F5));
    // Stays off until refreshResumeRun finds a checkpoint that fits the named project.
    ui.MenuResumeRun->setEnabled(false);
    ui.MenuViewLog = menuItem(ui.JobManager, u"MenuViewLog"_s, u"&View Log"_s, QKeySequence(Qt::CTRL | Qt::Key_I));
    ui.MenuViewOutput =
        menuItem(ui.JobManager, u"MenuViewOutput"_s, u"View &Output"_s, QKeySequence(Qt::CTRL | Qt::Key_O));
    ui.MenuCrawlSettings =
        menuItem(ui.JobManager, u"MenuCrawlSettings"_s, u"&Crawl Settings..."_s, QKeySequence(Qt::CTRL | Qt::Key_E));
    ui.MenuStopRun = menuItem(ui.JobManager, u"MenuStopRun"_s, u"S&top Run"_s, QKeySequence(Qt::SHIFT | Qt::Key_F5));
    // No run is going yet; setRunGoing switches this together with CommandStopRun.
    ui.MenuStopRun->setEnabled(false);
    ui.MenuQuit = menuItem(ui.JobManager, u"MenuQuit"_s, u"&Quit"_s, QKeySequence(Qt::CTRL | Qt::Key_Q));

    // An action on the bar itself, not a menu, so choosing it triggers it at once. It has no
    // shortcut key and is therefore absent from shortcutActions().
    ui.MenuUpdateCheck = bar->addAction(u"&Check for Updates"_s);
    ui.MenuUpdateCheck->setObjectName(u"MenuUpdateCheck"_s);

    ui.MenuHelp = bar->addMenu(u"&Help"_s);
    ui.MenuHelp->setObjectName(u"MenuHelp"_s);
    ui.MenuDocumentation =
        menuItem(ui.MenuHelp, u"MenuDocumentation"_s, u"&Documentation"_s, QKeySequence(Qt::CTRL | Qt::Key_H));
    ui.MenuAbout = menuItem(ui.MenuHelp, u"MenuAbout"_s, u"&About"_s, QKeySequence(Qt::CTRL | Qt::Key_A));
}

void buildRunStatus(QMainWindow* window, MainWindowControls& ui)
{
    QStatusBar* bar = ui.StatusRun = window->statusBar();
    bar->setObjectName(u"StatusRun"_s);
    bar->setSizeGripEnabled(false);
    ui.LabelRunStatus = new QLabel(u"No crawl is running."_s, bar);
    ui.LabelRunStatus->setObjectName(u"LabelRunStatus"_s);
    // Its text is what a screen reader reads out, so it has no fixed name; this says what it is.
    ui.LabelRunStatus->setAccessibleDescription(u"Run status"_s);
    // Lets the user select a status message with the mouse and copy it, for example an error text.
    ui.LabelRunStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stretch 1 gives the label the free width, while the button added below keeps its own size.
    bar->addWidget(ui.LabelRunStatus, 1);
    ui.CommandStopRun = new QPushButton(u"Stop Run"_s, bar);
    ui.CommandStopRun->setObjectName(u"CommandStopRun"_s);
    ui.CommandStopRun->setToolTip(u"Stop the running crawl; the reports of what it crawled so far are written"_s);
    // Shown only while a run goes on; setRunGoing turns it on and off.
    ui.CommandStopRun->setVisible(false);
    // A permanent widget sits at the right end and is not hidden by a temporary status message, as
    // one added with addWidget would be.
    bar->addPermanentWidget(ui.CommandStopRun);
}

// The list is the order in which Tab moves, and it is not the order from top to bottom: after the
// web robot's check boxes come the job buttons, and only then the report settings. All the widgets
// must exist by now, the status bar's button included.
void setTabOrder(const MainWindowControls& ui)
{
    const QList<QWidget*> order = {
        ui.TextProjectName,
        ui.TextStartURL,
        ui.TextBaseURL,
        ui.ComboUserAgent,
        ui.TextIgnoreURLsString,
        ui.CheckCaseSensitiveServer,
        ui.CheckUseURLQueryStrings,
        ui.CheckUseRobotsTextFile,
        ui.CheckUseRobotsMetaTag,
        ui.CheckCheckSiteInternalLinks,
        ui.CheckCheckSiteExternalLinks,
        ui.CommandNewJob,
        ui.CommandLoadJob,
        ui.CommandSaveJob,
        ui.CommandRunJob,
        ui.CommandViewLog,
        ui.CommandViewOutput,
        ui.CommandQuit,
        ui.CheckHTMLHelpOutput,
        ui.TextHTMLHelpProg,
        ui.ComboHTMLHelpDisplayType,
        ui.CheckCreateJavaScriptSearchFacility,
        ui.TextTOCPrefix,
        ui.CommandStopRun,
    };
    // Qt links two widgets at a time, so the chain is made of overlapping pairs from front to
    // back: first and second, second and third, and so on. Another sequence of calls could undo
    // links already made.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

} // namespace

// The list is put together from the current pointers at each call, so it holds null pointers until
// buildMainWindowControls has run. The same goes for the two lists below.
QList<QPushButton*> MainWindowControls::jobButtons() const
{
    return {CommandRunJob,     CommandLoadJob, CommandViewLog, CommandQuit,
            CommandViewOutput, CommandNewJob,  CommandSaveJob};
}

QList<QAction*> MainWindowControls::shortcutActions() const
{
    return {MenuNew,        MenuLoad,          MenuSave,    MenuRun,  MenuResumeRun,     MenuViewLog,
            MenuViewOutput, MenuCrawlSettings, MenuStopRun, MenuQuit, MenuDocumentation, MenuAbout};
}

// MenuResumeRun is left out on purpose of its different rule: after a run it may come back only if
// the crawl can be resumed, so setRunGoing leaves it to refreshResumeRun. MenuStopRun is absent
// because it goes the other way, on during a run.
QList<QAction*> MainWindowControls::runBlockedActions() const
{
    return {MenuNew, MenuLoad, MenuSave, MenuRun};
}

// Meant for one call per window: a second one would append the menus to the same bar again.
void buildMainWindowControls(QMainWindow* window, MainWindowControls& ui)
{
    // The places and sizes are fixed in pixels, so the text must have a known size to fit them.
    QFont font = window->font();
    // At 96 dots per inch, 8 points are 8 * 96 / 72, about 11 pixels, which fits the labels'
    // height of 17.
    font.setPointSize(8);
    window->setFont(font);

    auto* client = new QWidget(window);
    client->setObjectName(u"MainFormClient"_s);
    window->setCentralWidget(client);

    // The two lines lie directly under each other at 0 and 1, above the first frame, which starts
    // at 8.
    ui.Line1 = etchedLine(client, u"Line1"_s, 0, QPalette::Dark);
    ui.Line2 = etchedLine(client, u"Line2"_s, 1, QPalette::Window);
    buildProjectSettings(client, ui);
    buildWebRobotSettings(client, ui);
    buildReportSettings(client, ui);
    buildJobManager(client, ui);
    buildMenus(window, ui);
    buildRunStatus(window, ui);
    setTabOrder(ui);
}
