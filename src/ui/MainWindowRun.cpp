// The main window's run: the Run and Stop Run commands, and the status area that shows how a run
// goes and how it ended.
#include "MainWindow.h"

#include "contract/CrawlCheckpoint.h"
#include "contract/EngineContract.h"
#include "platform/EngineLock.h"
#include "platform/SecretBytes.h"
#include "platform/SystemText.h"
#include "run/EngineLauncher.h"
#include "run/RunEndText.h"
#include "run/RunPreparation.h"
#include "settings/ProjectFileWriter.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

void MainWindow::runCommand()
{
    startRun(false);
}

void MainWindow::resumeRunCommand()
{
    startRun(true);
}

void MainWindow::startRun(bool resume)
{
    if (m_runGoing)
        return; // the commands are off during a run; a queued trigger may still arrive
    if (const auto problem = checkRunUrls(m_ui.TextStartURL->text(), m_ui.TextBaseURL->text())) {
        warn(problem->message);
        (problem->field == UrlProblem::Field::StartURL ? m_ui.TextStartURL : m_ui.TextBaseURL)->setFocus();
        return;
    }
    if (!checkProjectName(u"The project cannot be run"_s))
        return;
    if (!checkNoEngineAtWork())
        return;
    const QString name = m_ui.TextProjectName->text();
    if (const IoStatus status = createReportFolder(m_folders.workFolder, name)) {
        warn(u"The report folder could not be created.\n"_s + status->describe());
        return;
    }
    if (m_secretsPending) {
        warn(u"The project's secrets are still being read from the secret store; run it again in a moment."_s);
        return;
    }
    if (resume) {
        if (const ResumeCheck check = resumeCheck(); !check.fits()) {
            refreshResumeRun();
            warn(u"The crawl cannot be resumed: "_s + check.reason + u".\nRun starts it afresh.");
            return;
        }
    }
    if (!saveProject())
        return;
    const QString overwritten = u"\r\nNote that existing files in the Reports folder for this project may be "
                                u"overwritten!"_s;
    QString question = resume ? QString(u"Resume the crawl of "_s + name + u" from where it stopped?" + overwritten)
                              : QString(u"Run "_s + m_identity.AppTitle + u" with these options?" + overwritten);
    if (!resume && m_ui.MenuResumeRun->isEnabled())
        question += u"\r\nThe crawl that was stopped starts afresh; Resume Run goes on from where it stopped."_s;
    if (!MessageBoxes::confirm(this, m_identity.AppTitle, question))
        return;
    if (!checkNoEngineAtWork()) // the question may have waited a long time for its answer
        return;

    DisableJobButtons();
    m_monitor.arm();
    QByteArray access = engineAccessText(m_crawlSettings.access, m_accessSecrets);
    const IoResult<qint64> started = startEngine(m_folders.engineFolder, m_folders.workFolder, name, access, resume);
    wipeSecret(access);
    if (!started.ok()) {
        warn(u"The crawl engine could not be started.\n"_s + started.error().describe());
        // Nothing was started: look at once, so the buttons come back unless another engine's lock
        // file is still there to watch.
        m_monitor.tick();
        return;
    }
    m_session.begin(started.value());
    setRunGoing(true);
    m_ui.LabelRunStatus->setText(resume ? u"Crawl resumed; waiting for the engine's first progress report."_s
                                        : u"Crawl started; waiting for the engine's first progress report."_s);
}

ResumeCheck MainWindow::resumeCheck() const
{
    const ProjectSettings settings = currentSettings();
    const QString checkpoint = EngineContract::checkpointPath(
        m_folders.workFolder + u'/' + EngineContract::infoStoreFolderName(), settings.ProjectName);
    // The project as Resume Run saves it before it starts the engine.
    return checkResumeOf(checkpoint, encodeSystemText(buildProjectFileText(settings, m_identity)), m_crawlSettings);
}

void MainWindow::refreshResumeRun()
{
    const bool named = !m_ui.TextProjectName->text().isEmpty();
    m_ui.MenuResumeRun->setEnabled(named && !m_runGoing && resumeCheck().fits());
}

void MainWindow::stopRunCommand()
{
    if (!m_runGoing)
        return;
    if (!m_session.requestStop()) {
        warn(u"The crawl engine could not be asked to stop: it has already ended, or this system cannot signal it."_s);
        return;
    }
    m_ui.CommandStopRun->setEnabled(false);
    m_ui.MenuStopRun->setEnabled(false);
    m_ui.LabelRunStatus->setText(u"Stopping: the engine is writing the reports of what it has crawled."_s);
    // The lock file is looked at from now on, not only after the first 12 seconds, so a stopped run
    // gives the buttons back as soon as its engine has left.
    if (m_monitor.isActive() && m_monitor.interval() == RunMonitor::FirstLookMs)
        m_monitor.tick();
}

void MainWindow::setRunGoing(bool going)
{
    m_runGoing = going;
    for (QAction* action : m_ui.runBlockedActions())
        action->setEnabled(!going);
    refreshResumeRun();
    m_ui.MenuStopRun->setEnabled(going);
    m_ui.CommandStopRun->setEnabled(going);
    m_ui.CommandStopRun->setVisible(going);
}

void MainWindow::showRunProgress(const EngineContract::RunProgress& progress)
{
    if (m_runGoing && !m_session.stopRequested() && progress.state == EngineContract::RunProgress::State::Running)
        m_ui.LabelRunStatus->setText(runProgressText(progress));
}

void MainWindow::showRunStalled(const QDateTime& lastNews)
{
    if (m_runGoing && !m_session.stopRequested())
        m_ui.LabelRunStatus->setText(u"The engine has not reported progress since "_s +
                                     QLocale().toString(lastNews.time(), QLocale::LongFormat) +
                                     u"; it may be stuck. Stop Run ends it.");
}

void MainWindow::runTakenOver(qint64 otherPid)
{
    if (!m_session.isActive())
        return;
    const bool started = m_session.progress().has_value();
    m_session.drop();
    m_monitor.stop();
    EnableJobButtons();
    setRunGoing(false);
    const QString atWork = EngineContract::otherEngineAtWork(otherPid);
    m_ui.LabelRunStatus->setText(started ? QString(u"This run's engine has ended, and "_s + atWork + u" now.")
                                         : QString(u"The crawl did not start: "_s + atWork + u'.'));
}

// Whether the work folder is free for an engine; when another process's engine holds it, says so.
// A lock file that no engine holds is cleared on the way, as at start-up.
bool MainWindow::checkNoEngineAtWork()
{
    const QString lock = EngineContract::lockFilePath(m_folders.workFolder);
    if (clearLeftOverLock(false) != EngineLockState::Held)
        return true;
    const QString atWork = EngineContract::otherEngineAtWork(engineLockHolder(lock));
    warn(atWork.left(1).toUpper() + atWork.mid(1) +
         u", and only one runs at a time. Wait until it has finished, or stop it, then run again.");
    return false;
}

void MainWindow::runEnded()
{
    const bool abandoned = m_monitor.lastRunAbandoned();
    if (!m_session.isActive()) {
        // A run this window did not start (or one whose engine never started) ends quietly.
        if (abandoned)
            m_ui.LabelRunStatus->setText(u"A crawl engine stopped without finishing; its lock file was removed."_s);
        return;
    }
    const bool stopRequested = m_session.stopRequested();
    QString status = m_session.end(abandoned);
    setRunGoing(false); // the monitor has given all seven job buttons back already
    if (m_ui.MenuResumeRun->isEnabled())
        status += u" It can be resumed: Resume Run goes on from where it stopped."_s;
    m_ui.LabelRunStatus->setText(status);
    if (abandoned && !stopRequested)
        warn(u"The crawl engine stopped without finishing. The log so far is in View Log."_s);
}

EngineLockState MainWindow::clearLeftOverLock(bool atStartUp)
{
    const QString lock = EngineContract::lockFilePath(m_folders.workFolder);
    const EngineLockState state = clearAbandonedEngineLock(lock);
    switch (state) {
    case EngineLockState::Abandoned:
        m_ui.LabelRunStatus->setText(u"A lock file left by a crawl engine that stopped without finishing was removed; "
                                     u"the log of that run is in View Log."_s);
        break;
    case EngineLockState::Held:
        if (atStartUp)
            m_ui.LabelRunStatus->setText(u"A crawl engine is at work in this folder, started before Kestrow."_s);
        break;
    case EngineLockState::Absent:
        break;
    }
    return state;
}
