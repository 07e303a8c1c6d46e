#pragma once

#include "contract/CrawlSettings.h"
#include "platform/AppFolders.h"
#include "platform/Desktop.h"
#include "platform/EngineLock.h"
#include "platform/IoError.h"
#include "platform/SecretStore.h"
#include "run/RunMonitor.h"
#include "run/RunSession.h"
#include "settings/ProductIdentity.h"
#include "settings/ProjectAccess.h"
#include "settings/ProjectSettings.h"
#include "settings/ResumeCheck.h"
#include "ui/MainWindowControls.h"

#include <QMainWindow>
#include <QPointer>

class ProjectPicker;
class AboutBox;
class CrawlSettingsDialog;
class LogViewer;

// The main window: its controls hold the one set of project settings; its job buttons and menu
// run the job commands; its timer follows a running engine.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The client area at 96 dots per inch.
    static constexpr QSize ClientSize{583, 493};

    // folders: where the engine and the help file are, and the work folder, which holds the projects
    // and the report folders. The current folder must be the work folder already; start-up makes it so.
    explicit MainWindow(const AppFolders& folders, QWidget* parent = nullptr);
    // A portable copy in applicationFolder: every folder is that one.
    explicit MainWindow(const QString& applicationFolder, QWidget* parent = nullptr);
    ~MainWindow() override;

    const ProductIdentity& identity() const { return m_identity; }
    const MainWindowControls& controls() const { return m_ui; }
    RunMonitor& runMonitor() { return m_monitor; }
    RunSession& runSession() { return m_session; }
    // Whether a run started here is still going: the job commands stay off until it ends.
    bool isRunGoing() const { return m_runGoing; }

    // The settings as the controls show them, and the controls set to show settings.
    ProjectSettings currentSettings() const;
    void showSettings(const ProjectSettings& settings);
    // The project's crawl settings, which the Crawl Settings dialog edits and Save writes beside the
    // project file.
    const EngineContract::CrawlSettings& crawlSettings() const { return m_crawlSettings; }
    // The secret part of the project's access, kept in the secret store under the settings' entry.
    const AccessSecrets& accessSecrets() const { return m_accessSecrets; }
    // Where the secrets go: the desktop's store when one runs (the window asks as it starts), else one
    // for this session; note says which, for the Crawl Settings dialog. For tests, any store.
    void useSecretStore(std::unique_ptr<SecretStore> store, const QString& note);
    SecretStore* secretStore() const { return m_secretStore.get(); }

    // The product identity constants, set once as the window starts.
    void InitialiseSettings();
    // Every setting but the TOC prefix to its default, the crawl settings too; stops the run monitor.
    void ResetProjectSettings();
    // Which of Save, Run, View Log, View Output and the two HTML Help controls are enabled.
    void RefreshJobControls();
    void DisableJobButtons();
    void EnableJobButtons();
    // Applies the project file at path to the controls, and takes the project's crawl settings; a
    // crawl settings file that cannot be used is warned of, and the defaults are taken instead.
    IoStatus LoadProjectFile(const QString& path);

    // The secondary windows while they are open, else null.
    CrawlSettingsDialog* crawlSettingsDialog() const;
    ProjectPicker* projectPicker() const;
    LogViewer* logViewer() const;
    AboutBox* aboutBox() const;

public Q_SLOTS:
    void newCommand();
    void loadCommand();
    void saveCommand();
    void runCommand();
    void resumeRunCommand();
    void stopRunCommand();
    void viewLogCommand();
    void viewOutputCommand();
    void crawlSettingsCommand();
    void quitCommand();
    void documentationCommand();
    void aboutCommand();
    void updateCheckCommand();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Closing the main window ends the program, as Quit does: no other window stays behind.
    void closeEvent(QCloseEvent* event) override;

private:
    void connectControls();
    // F10: opens the first menu, with the keyboard in the menu bar.
    void openMenuBar();
    // The picker's OK: reset, load the chosen file, refresh.
    void loadChosenProject(const QString& projectFilePath);
    void warn(const QString& text);
    // A handler for the desktop's failure to open target: a warning that starts with what, then
    // the target and the reason. It outlives the window harmlessly.
    Desktop::FailureHandler warnIfNotOpened(const QString& what, const QString& target);
    // The run's part of the window (MainWindowRun.cpp).
    void setRunGoing(bool going);
    void showRunProgress(const EngineContract::RunProgress& progress);
    void showRunStalled(const QDateTime& lastNews);
    void runTakenOver(qint64 otherPid);
    void runEnded();
    bool checkNoEngineAtWork();
    // Starts the engine on the project, going on from its checkpoint when resume is set.
    void startRun(bool resume);
    // Whether the project as the window holds it could go on from its last crawl's checkpoint.
    ResumeCheck resumeCheck() const;
    void refreshResumeRun();
    // A lock file left by an engine that died is removed at start-up and before Run.
    EngineLockState clearLeftOverLock(bool atStartUp);
    // The project name as a usable file and folder name; warns and returns false when it is not.
    bool checkProjectName(const QString& purpose);
    // Writes the project file and its crawl settings; warns and returns false when they cannot be.
    bool saveProject();
    // Reads the loaded project's secrets from the store; warns when they cannot be had.
    void readAccessSecrets();
    void chooseSecretStore();

    AppFolders m_folders;
    ProductIdentity m_identity;
    MainWindowControls m_ui;
    RunMonitor m_monitor;
    RunSession m_session;
    bool m_runGoing = false;
    QPointer<ProjectPicker> m_picker;
    QPointer<LogViewer> m_logViewer;
    QPointer<AboutBox> m_about;
    QPointer<CrawlSettingsDialog> m_crawlSettingsDialog;
    EngineContract::CrawlSettings m_crawlSettings;
    AccessSecrets m_accessSecrets;
    bool m_secretsPending = false; // being read from the store for the project loaded
    bool m_secretsUnread = false;  // the store did not give them: Save keeps its entry as it is
    QString m_secretsKeyOwner;     // the project file whose settings name the secrets' entry
    std::unique_ptr<SecretStore> m_secretStore;
    QString m_secretStoreNote;
    bool m_secretStoreChosen = false;
    bool m_centred = false;
};
