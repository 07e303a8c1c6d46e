#pragma once

#include <QList>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QStatusBar;

// The main window's controls, each with its own name as object name.
struct MainWindowControls
{
    QFrame* Line1 = nullptr;
    QFrame* Line2 = nullptr;

    QGroupBox* FrameProjectSettings = nullptr;
    QLabel* LabelProjectName = nullptr;
    QLineEdit* TextProjectName = nullptr;
    QLabel* LabelStartURL = nullptr;
    QLineEdit* TextStartURL = nullptr;
    QLabel* LabelBaseURL = nullptr;
    QLineEdit* TextBaseURL = nullptr;

    QGroupBox* FrameWebRobotSettings = nullptr;
    QLabel* LabelUserAgent = nullptr;
    QComboBox* ComboUserAgent = nullptr;
    QLabel* LabelIgnoreURLsString = nullptr;
    QLineEdit* TextIgnoreURLsString = nullptr;
    QCheckBox* CheckUseURLQueryStrings = nullptr;
    QCheckBox* CheckCaseSensitiveServer = nullptr;
    QCheckBox* CheckUseRobotsTextFile = nullptr;
    QCheckBox* CheckUseRobotsMetaTag = nullptr;
    QCheckBox* CheckCheckSiteInternalLinks = nullptr;
    QCheckBox* CheckCheckSiteExternalLinks = nullptr;

    QGroupBox* FrameReportSettings = nullptr;
    QCheckBox* CheckHTMLHelpOutput = nullptr;
    QLabel* LabelHTMLHelpDisplayType = nullptr;
    QComboBox* ComboHTMLHelpDisplayType = nullptr;
    QLabel* LabelHTMLHelpProg = nullptr;
    QLineEdit* TextHTMLHelpProg = nullptr;
    QCheckBox* CheckCreateJavaScriptSearchFacility = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* TextTOCPrefix = nullptr;

    QGroupBox* FrameJobManager = nullptr;
    QPushButton* CommandNewJob = nullptr;
    QPushButton* CommandLoadJob = nullptr;
    QPushButton* CommandSaveJob = nullptr;
    QPushButton* CommandRunJob = nullptr;
    QPushButton* CommandViewLog = nullptr;
    QPushButton* CommandViewOutput = nullptr;
    QPushButton* CommandQuit = nullptr;

    QMenu* JobManager = nullptr;
    QAction* MenuNew = nullptr;
    QAction* MenuLoad = nullptr;
    QAction* MenuSave = nullptr;
    QAction* MenuRun = nullptr;
    QAction* MenuResumeRun = nullptr; // on only when the project's last crawl can be gone on from
    QAction* MenuViewLog = nullptr;
    QAction* MenuViewOutput = nullptr;
    QAction* MenuCrawlSettings = nullptr;
    QAction* MenuStopRun = nullptr;
    QAction* MenuQuit = nullptr;
    QAction* MenuUpdateCheck = nullptr;
    QMenu* MenuHelp = nullptr;
    QAction* MenuDocumentation = nullptr;
    QAction* MenuAbout = nullptr;

    // The run's status area below the controls: how a run goes and how it ended, and its Stop button.
    QStatusBar* StatusRun = nullptr;
    QLabel* LabelRunStatus = nullptr;
    QPushButton* CommandStopRun = nullptr;

    // The seven job buttons in the order in which they are switched off and on together.
    QList<QPushButton*> jobButtons() const;
    // Every menu command that has a shortcut key.
    QList<QAction*> shortcutActions() const;
    // The menu commands that change the project or start an engine: off while a run goes on.
    QList<QAction*> runBlockedActions() const;
};

// Creates the controls on window at their fixed places, with captions, tool tips, buddies, menus
// with their access keys and shortcut keys, and sets the Tab order. No behaviour is connected here.
void buildMainWindowControls(QMainWindow* window, MainWindowControls& ui);
