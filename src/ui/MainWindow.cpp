/*
 * Holds the project settings in the window's own controls and runs the project commands from them:
 * currentSettings reads the controls into a value and showSettings writes one back. Reset and load
 * both use that pair, while crawl settings and secrets live in members and are cleared separately.
 * Changes in the controls lead to RefreshJobControls, which decides what is enabled. Code that
 * fills the controls itself must call it afterwards, because the name and URL boxes refresh only
 * on losing the focus. The picker, log viewer and about box are made on demand and tracked by
 * QPointer.
 */
#include "MainWindow.h"

#include "contract/EngineContract.h"
#include "platform/Desktop.h"
#include "settings/CrawlSettingsFile.h"
#include "settings/ProjectFileReader.h"
#include "settings/ProjectFileWriter.h"
#include "settings/ProjectName.h"
#include "ui/AboutBox.h"
#include "ui/AppIcon.h"
#include "ui/CrawlSettingsDialog.h"
#include "ui/LogViewer.h"
#include "ui/MessageBoxes.h"
#include "ui/ProjectPicker.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QUrl>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Replaces the entries and then selects by index. The index comes last because it means nothing
// until the entries are there; -1 leaves nothing selected.
void setChoice(QComboBox* box, const ChoiceList& choice)
{
    box->clear();
    box->addItems(choice.entries);
    box->setCurrentIndex(choice.selected);
}

// The reverse of setChoice: entries in their order plus the current index, so a list read here and
// shown again comes back the same. An empty box gives no entries and index -1.
ChoiceList choiceOf(const QComboBox* box)
{
    ChoiceList choice;
    for (int i = 0; i < box->count(); ++i)
        choice.entries.append(box->itemText(i));
    choice.selected = box->currentIndex();
    return choice;
}

} // namespace

MainWindow::MainWindow(const QString& applicationFolder, QWidget* parent)
    : MainWindow(portableAppFolders(applicationFolder), parent)
{
}

MainWindow::MainWindow(const AppFolders& folders, QWidget* parent)
    : QMainWindow(parent), m_folders(folders), m_monitor(EngineContract::lockFilePath(folders.workFolder), this),
      m_session(folders.workFolder, this)
{
    setObjectName(u"MainForm"_s);
    buildMainWindowControls(this, m_ui);
    // The controls must exist by now, since this connects them through m_ui. From here on, changes
    // made by the set-up below raise refreshes too.
    connectControls();

    // Comes before the title and the reset, which both read m_identity.
    InitialiseSettings();
    setWindowTitle(m_identity.AppTitle);
    setWindowIcon(appIcon());
    ResetProjectSettings();
    RefreshJobControls();

    // ClientSize leaves out the menu bar and the run status, so their heights are added: with
    // hints of 22 and 20 pixels the height would be 493 + 22 + 20 = 535.
    resize(ClientSize.width(),
           ClientSize.height() + menuBar()->sizeHint().height() + m_ui.StatusRun->sizeHint().height());
    m_ui.TextProjectName->setFocus();
    clearLeftOverLock(true);
    chooseSecretStore();
}

MainWindow::~MainWindow()
{
    m_accessSecrets.wipe();
    // The picker and the log viewer are windows of their own; they may outlive a closed main window
    // while the program runs, but not the main window itself.
    delete m_picker;
    // A viewer that was closed has deleted itself, and the QPointer then reads as null; deleting
    // null does nothing.
    delete m_logViewer;
}

ProjectPicker* MainWindow::projectPicker() const
{
    return m_picker;
}

LogViewer* MainWindow::logViewer() const
{
    return m_logViewer;
}

AboutBox* MainWindow::aboutBox() const
{
    return m_about;
}

void MainWindow::connectControls()
{
    // Takes no argument, so the same lambda serves both textChanged and toggled, whose values are
    // dropped. RefreshJobControls reads the controls itself.
    const auto refresh = [this] { RefreshJobControls(); };
    for (QLineEdit* box : {m_ui.TextIgnoreURLsString, m_ui.TextHTMLHelpProg})
        connect(box, &QLineEdit::textChanged, this, refresh);
    for (QCheckBox* box : {m_ui.CheckUseURLQueryStrings, m_ui.CheckCaseSensitiveServer, m_ui.CheckUseRobotsTextFile,
                           m_ui.CheckUseRobotsMetaTag, m_ui.CheckCheckSiteInternalLinks,
                           m_ui.CheckCheckSiteExternalLinks, m_ui.CheckHTMLHelpOutput})
        connect(box, &QCheckBox::toggled, this, refresh);
    // Menu shortcuts act whatever has the focus: text boxes must not claim their keys. The same
    // filter sees the Project Settings boxes lose the focus.
    for (QWidget* control : centralWidget()->findChildren<QWidget*>())
        control->installEventFilter(this);

    // Each row ties a button and a menu entry to one command, so the two ways in cannot drift
    // apart. A new command of this kind needs only a new row.
    const struct
    {
        QPushButton* button;
        QAction* action;
        void (MainWindow::*command)();
    } commands[] = {
        {m_ui.CommandNewJob, m_ui.MenuNew, &MainWindow::newCommand},
        {m_ui.CommandLoadJob, m_ui.MenuLoad, &MainWindow::loadCommand},
        {m_ui.CommandSaveJob, m_ui.MenuSave, &MainWindow::saveCommand},
        {m_ui.CommandRunJob, m_ui.MenuRun, &MainWindow::runCommand},
        {m_ui.CommandViewLog, m_ui.MenuViewLog, &MainWindow::viewLogCommand},
        {m_ui.CommandViewOutput, m_ui.MenuViewOutput, &MainWindow::viewOutputCommand},
        {m_ui.CommandQuit, m_ui.MenuQuit, &MainWindow::quitCommand},
    };
    for (const auto& command : commands) {
        connect(command.button, &QPushButton::clicked, this, command.command);
        connect(command.action, &QAction::triggered, this, command.command);
    }
    connect(m_ui.MenuResumeRun, &QAction::triggered, this, &MainWindow::resumeRunCommand);
    // Whether the project's crawl can be resumed follows its checkpoint and every setting of the window.
    connect(m_ui.JobManager, &QMenu::aboutToShow, this, &MainWindow::refreshResumeRun);
    connect(m_ui.CommandStopRun, &QPushButton::clicked, this, &MainWindow::stopRunCommand);
    connect(m_ui.MenuStopRun, &QAction::triggered, this, &MainWindow::stopRunCommand);
    connect(m_ui.MenuUpdateCheck, &QAction::triggered, this, &MainWindow::updateCheckCommand);
    connect(m_ui.MenuDocumentation, &QAction::triggered, this, &MainWindow::documentationCommand);
    connect(m_ui.MenuAbout, &QAction::triggered, this, &MainWindow::aboutCommand);
    connect(m_ui.MenuCrawlSettings, &QAction::triggered, this, &MainWindow::crawlSettingsCommand);
    // Slots on one signal run in the order they were connected, so the buttons are enabled first
    // and runEnded acts after that. Swapping the two lines would let the general enabling override
    // what runEnded sets.
    connect(&m_monitor, &RunMonitor::engineFinished, this, &MainWindow::EnableJobButtons);
    connect(&m_monitor, &RunMonitor::engineFinished, this, &MainWindow::runEnded);
    connect(&m_session, &RunSession::progressChanged, this, &MainWindow::showRunProgress);
    connect(&m_session, &RunSession::progressStalled, this, &MainWindow::showRunStalled);
    connect(&m_session, &RunSession::lockTakenByAnother, this, &MainWindow::runTakenOver);

    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this, &MainWindow::openMenuBar);
}

void MainWindow::openMenuBar()
{
    // First the keyboard mode that a tap of Alt gives the menu bar where the style has one: the arrow
    // keys then move across every entry of the bar, Check for Updates too, which opens no menu, and
    // the focus goes back where it was when the menu bar is left. Qt offers the mode to the Alt key
    // only, so the tap is sent as the menu bar's filter on this window sees one (the event of the
    // Alt key itself carries no Alt modifier; Qt adds it).
    QKeyEvent altPress(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &altPress);
    QKeyEvent altRelease(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &altRelease);
    // Making the first entry active also opens its menu. constFirst needs a menu bar with at least
    // one action.
    menuBar()->setActiveAction(menuBar()->actions().constFirst());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends ShortcutOverride before a key press, to let the focused control claim the key.
    // Returning true here keeps the event from the control.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The combination includes the modifiers, so Ctrl+S and plain S are different keys and
        // ordinary typing is not caught by a Ctrl shortcut.
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* action : m_ui.shortcutActions()) {
            if (action->shortcut() == pressed)
                return true; // left unaccepted: the menu's shortcut runs instead of the box's own key
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Focus that moves within the program, not a switch to another program or a context menu.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // These three boxes are not connected to textChanged, so typing a project name changes the
        // job buttons only once the focus moves on.
        const bool refreshesOnFocusOut =
            watched == m_ui.TextProjectName || watched == m_ui.TextStartURL || watched == m_ui.TextBaseURL;
        if (refreshesOnFocusOut && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            RefreshJobControls();
    }
    // Other events go on to the base class, and the control still receives them.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_centred)
        return;
    // Set on the first showing, so a window that is hidden and shown again stays where the user
    // moved it.
    m_centred = true;
    if (const QScreen* screen = this->screen()) {
        // The frame rectangle includes the title bar and borders, and move places that outer
        // corner. On an available area of 1920 by 1040, a 600 by 560 frame lands at about 660,
        // 240.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// A snapshot of the controls as they stand, with text exactly as typed: nothing is trimmed or
// checked here. A setting added to the window has to be added both here and in showSettings, or it
// is lost on load and reset.
ProjectSettings MainWindow::currentSettings() const
{
    ProjectSettings s;
    s.ProjectName = m_ui.TextProjectName->text();
    s.StartURL = m_ui.TextStartURL->text();
    s.BaseURL = m_ui.TextBaseURL->text();
    s.UserAgent = choiceOf(m_ui.ComboUserAgent);
    s.IgnoreURLsString = m_ui.TextIgnoreURLsString->text();
    s.UseURLQueryStrings = m_ui.CheckUseURLQueryStrings->isChecked();
    s.CaseSensitiveServer = m_ui.CheckCaseSensitiveServer->isChecked();
    s.UseRobotsTextFile = m_ui.CheckUseRobotsTextFile->isChecked();
    s.UseRobotsMetaTag = m_ui.CheckUseRobotsMetaTag->isChecked();
    s.CheckSiteInternalLinks = m_ui.CheckCheckSiteInternalLinks->isChecked();
    s.CheckSiteExternalLinks = m_ui.CheckCheckSiteExternalLinks->isChecked();
    s.HTMLHelpOutput = m_ui.CheckHTMLHelpOutput->isChecked();
    s.HTMLHelpProg = m_ui.TextHTMLHelpProg->text();
    s.HTMLHelpDisplayType = choiceOf(m_ui.ComboHTMLHelpDisplayType);
    s.CreateJavaScriptSearchFacility = m_ui.CheckCreateJavaScriptSearchFacility->isChecked();
    s.TOCPrefix = m_ui.TextTOCPrefix->text();
    return s;
}

// Qt raises textChanged and toggled only when the value differs, so showing equal settings may
// cause no refresh at all. The callers therefore refresh for themselves.
void MainWindow::showSettings(const ProjectSettings& s)
{
    // In the order of the reset; each control raises its own change notification.
    m_ui.TextProjectName->setText(s.ProjectName);
    m_ui.TextStartURL->setText(s.StartURL);
    m_ui.TextBaseURL->setText(s.BaseURL);
    setChoice(m_ui.ComboUserAgent, s.UserAgent);
    m_ui.TextIgnoreURLsString->setText(s.IgnoreURLsString);
    m_ui.CheckUseURLQueryStrings->setChecked(s.UseURLQueryStrings);
    m_ui.CheckCaseSensitiveServer->setChecked(s.CaseSensitiveServer);
    m_ui.CheckUseRobotsTextFile->setChecked(s.UseRobotsTextFile);
    m_ui.CheckUseRobotsMetaTag->setChecked(s.UseRobotsMetaTag);
    m_ui.CheckCheckSiteInternalLinks->setChecked(s.CheckSiteInternalLinks);
    m_ui.CheckCheckSiteExternalLinks->setChecked(s.CheckSiteExternalLinks);
    setChoice(m_ui.ComboHTMLHelpDisplayType, s.HTMLHelpDisplayType);
    m_ui.CheckHTMLHelpOutput->setChecked(s.HTMLHelpOutput);
    m_ui.CheckCreateJavaScriptSearchFacility->setChecked(s.CreateJavaScriptSearchFacility);
    m_ui.TextHTMLHelpProg->setText(s.HTMLHelpProg);
    m_ui.TextTOCPrefix->setText(s.TOCPrefix);
}

void MainWindow::InitialiseSettings()
{
    m_identity = productIdentity();
}

void MainWindow::ResetProjectSettings()
{
    m_ui.TextProjectName->clear();
    m_ui.TextStartURL->clear();
    m_ui.TextBaseURL->clear();
    // Ends the watch over a running engine, which is why loadChosenProject refuses to get this far
    // during a run.
    m_monitor.stop();
    // Starting from the controls rather than from an empty value carries through whatever
    // resetToDefaults leaves alone, such as the TOC prefix.
    ProjectSettings settings = currentSettings();
    resetToDefaults(settings, m_identity);
    showSettings(settings);
    // None of the members from here on is backed by a control, so showSettings does not touch
    // them. Left as they were, the previous project's crawl settings and secrets would stay with
    // the next one.
    m_crawlSettings = {};
    m_accessSecrets.wipe();
    m_secretsPending = false;
    m_secretsUnread = false;
    m_secretsKeyOwner.clear();
}

void MainWindow::RefreshJobControls()
{
    // While a run goes on the job buttons stay off, whatever the settings say: a second engine on the
    // same project would write over the first one's files.
    const bool named = !m_ui.TextProjectName->text().isEmpty() && !m_runGoing;
    m_ui.CommandRunJob->setEnabled(named);
    m_ui.CommandViewLog->setEnabled(named);
    m_ui.CommandViewOutput->setEnabled(named);
    // Save depends on the start URL, the others on the name. With a URL but no name, Save is on
    // and Run is off; saveCommand then checks the name and warns.
    m_ui.CommandSaveJob->setEnabled(!m_ui.TextStartURL->text().isEmpty() && !m_runGoing);
    refreshResumeRun();
    const bool help = m_ui.CheckHTMLHelpOutput->isChecked();
    m_ui.TextHTMLHelpProg->setEnabled(help);
    m_ui.ComboHTMLHelpDisplayType->setEnabled(help);
}

void MainWindow::DisableJobButtons()
{
    for (QPushButton* button : m_ui.jobButtons())
        button->setEnabled(false);
}

// Enables the buttons without looking at the settings; RefreshJobControls is what applies the
// rules for an empty name or URL.
void MainWindow::EnableJobButtons()
{
    for (QPushButton* button : m_ui.jobButtons())
        button->setEnabled(true);
}

IoStatus MainWindow::LoadProjectFile(const QString& path)
{
    ProjectSettings settings = currentSettings();
    // A status with a value means failure, and std::nullopt means success. On failure the function
    // leaves before any control or member has changed.
    if (IoStatus status = readProjectFile(path, settings))
        return status;
    showSettings(settings);
    const CrawlSettingsLoad crawl = loadCrawlSettings(path);
    m_crawlSettings = crawl.settings;
    // Built from the project name inside the file, not from the path it was loaded from; the two
    // can differ when the file has been renamed or copied.
    m_secretsKeyOwner = EngineContract::projectFilePath(m_folders.workFolder, settings.ProjectName);
    if (crawl.problem)
        warn(u"The project's crawl settings cannot be used, so it is loaded with the default crawl settings; "
             u"saving the project replaces them.\n"_s +
             crawl.problem->describe());
    // Must follow the two assignments above: the secrets' entry is named by the crawl settings of
    // the project in m_secretsKeyOwner. Unusable crawl settings do not stop the load, which still
    // counts as a success.
    readAccessSecrets();
    return std::nullopt;
}

void MainWindow::warn(const QString& text)
{
    MessageBoxes::warning(this, m_identity.AppTitle, text);
}

// An empty problem text means the name is usable. Otherwise purpose opens the warning, as in "The
// project cannot be saved: ...", and the focus goes to the name box for correction.
bool MainWindow::checkProjectName(const QString& purpose)
{
    const QString problem = projectNameProblem(m_ui.TextProjectName->text());
    if (problem.isEmpty())
        return true;
    warn(purpose + u": " + problem + u'.');
    m_ui.TextProjectName->setFocus();
    return false;
}

void MainWindow::newCommand()
{
    ResetProjectSettings();
    RefreshJobControls();
}

void MainWindow::saveCommand()
{
    // The name is checked first because it becomes part of the file path built below.
    if (!checkProjectName(u"The project cannot be saved"_s))
        return;
    const QString path = EngineContract::projectFilePath(m_folders.workFolder, m_ui.TextProjectName->text());
    // The question is asked only when a project file of that name already exists; a new project is
    // saved at once.
    if (QFileInfo::exists(path) &&
        !MessageBoxes::confirm(this, m_identity.AppTitle,
                               u"Overwrite existing configuration settings for this project?"_s))
        return;
    saveProject();
}

void MainWindow::loadCommand()
{
    // The picker is made and connected only when there is none. Connecting on each call would load
    // a chosen project several times over.
    if (!m_picker) {
        m_picker = new ProjectPicker(m_folders.workFolder);
        m_picker->setWindowIcon(appIcon());
        connect(m_picker, &ProjectPicker::projectChosen, this, &MainWindow::loadChosenProject);
    }
    m_picker->show();
    m_picker->raise();
    m_picker->activateWindow();
}

void MainWindow::loadChosenProject(const QString& projectFilePath)
{
    // The picker is a window of its own and can still be open when a run starts, so disabled job
    // buttons alone do not prevent this.
    if (m_runGoing) {
        // Loading would stop the watch over the run and leave the job buttons off for good.
        warn(u"A crawl is running. The project can be loaded once it has finished or been stopped."_s);
        return;
    }
    // The reset comes first, so nothing of the old project is left under the new one. If the load
    // then fails at reading the project file, the window stays at the defaults.
    ResetProjectSettings();
    if (const IoStatus status = LoadProjectFile(projectFilePath))
        warn(u"The project could not be loaded.\n"_s + status->describe());
    RefreshJobControls();
}

void MainWindow::viewLogCommand()
{
    // An open viewer is only brought to the front and keeps the text it read when made. Closing it
    // and opening it again reads the log afresh.
    if (!m_logViewer) {
        m_logViewer = new LogViewer(m_folders.workFolder);
        m_logViewer->setWindowIcon(appIcon());
    }
    m_logViewer->show();
    m_logViewer->raise();
    m_logViewer->activateWindow();
}

void MainWindow::viewOutputCommand()
{
    if (!checkProjectName(u"The report folder cannot be opened"_s))
        return;
    const QString folder = EngineContract::reportFolderPath(m_folders.workFolder, m_ui.TextProjectName->text());
    Desktop::openFolder(folder,
                        warnIfNotOpened(u"The report folder could not be opened."_s, QDir::toNativeSeparators(folder)));
}

void MainWindow::quitCommand()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing a window can delete it, but each appears once in the list and is not used again
    // after its close. The list holds plain pointers taken from the QPointers, null where a window
    // is not open.
    for (QWidget* window : std::initializer_list<QWidget*>{m_picker, m_about, m_logViewer}) {
        if (window)
            window->close();
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::documentationCommand()
{
    // Where no viewer for the compiled help is set up, the same pages as HTML in the browser.
    const QString pages = m_folders.helpFolder + u"/help/index.html";
    // The browser pages are opened from the failure handler of the compiled help, so a warning
    // appears only when both fail. The handler holds a QPointer and a copy of the path, not this,
    // since it may run after the window is gone.
    Desktop::openHelpFile(
        m_folders.helpFolder + u"/Kestrow.chm", [window = QPointer<MainWindow>(this), pages](const QString&) {
            if (window)
                Desktop::openFile(pages, window->warnIfNotOpened(u"The documentation could not be opened."_s,
                                                                 QDir::toNativeSeparators(pages)));
        });
}

Desktop::FailureHandler MainWindow::warnIfNotOpened(const QString& what, const QString& target)
{
    // The texts are captured by value because the caller's strings may be gone when the handler
    // runs. The message reads as what on one line, then "target: reason." on the next.
    return [window = QPointer<MainWindow>(this), what, target](const QString& reason) {
        if (window)
            window->warn(what + u'\n' + target + u": " + reason + u'.');
    };
}

void MainWindow::aboutCommand()
{
    // The box is made on first use, and an existing one is shown again rather than doubled.
    if (!m_about)
        m_about = new AboutBox(m_identity, this, m_folders.workFolder);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void MainWindow::updateCheckCommand()
{
    // The address is also the warning's target, so a user whose browser did not open can still
    // read it and go there by hand.
    Desktop::openUrl(QUrl(m_identity.UpdateCheckURL),
                     warnIfNotOpened(u"The update page could not be opened."_s, m_identity.UpdateCheckURL));
}
