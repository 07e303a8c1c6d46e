#pragma once

#include "platform/AppFolders.h"
#include "platform/IoError.h"
#include "run/RunMonitor.h"
#include "settings/ProductIdentity.h"
#include "settings/ProjectSettings.h"
#include "ui/MainWindowControls.h"

#include <QMainWindow>
#include <QPointer>

class ProjectPicker;
class AboutBox;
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

    // The settings as the controls show them, and the controls set to show settings.
    ProjectSettings currentSettings() const;
    void showSettings(const ProjectSettings& settings);

    // The product identity constants, set once as the window starts.
    void InitialiseSettings();
    // Every setting but the TOC prefix to its default; stops the run monitor.
    void ResetProjectSettings();
    // Which of Save, Run, View Log, View Output and the two HTML Help controls are enabled.
    void RefreshJobControls();
    void DisableJobButtons();
    void EnableJobButtons();
    // Applies the project file at path to the controls.
    IoStatus LoadProjectFile(const QString& path);

    // The secondary windows while they are open, else null.
    ProjectPicker* projectPicker() const;
    LogViewer* logViewer() const;
    AboutBox* aboutBox() const;

public Q_SLOTS:
    void newCommand();
    void loadCommand();
    void saveCommand();
    void runCommand();
    void viewLogCommand();
    void viewOutputCommand();
    void quitCommand();
    void documentationCommand();
    void aboutCommand();
    void updateCheckCommand();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void connectControls();
    // F10: opens the first menu, with the keyboard in the menu bar.
    void openMenuBar();
    // The picker's OK: reset, load the chosen file, refresh.
    void loadChosenProject(const QString& projectFilePath);
    void warn(const QString& text);
    // The project name as a usable file and folder name; warns and returns false when it is not.
    bool checkProjectName(const QString& purpose);

    AppFolders m_folders;
    ProductIdentity m_identity;
    MainWindowControls m_ui;
    RunMonitor m_monitor;
    QPointer<ProjectPicker> m_picker;
    QPointer<LogViewer> m_logViewer;
    QPointer<AboutBox> m_about;
    bool m_centred = false;
};
