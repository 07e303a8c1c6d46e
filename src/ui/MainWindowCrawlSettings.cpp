// The main window's crawl settings and the project's secrets: the Crawl Settings dialog, the secret
// store and what Save writes beside the project file.
#include "MainWindow.h"

#include "contract/EngineContract.h"
#include "platform/SecretBytes.h"
#include "settings/CrawlSettingsFile.h"
#include "ui/CrawlSettingsDialog.h"

#include <QLineEdit>
#include <QUrl>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

// Takes the desktop's store at once and falls back to a store for this session if the check
// reports it unavailable. The note always changes along with the store, because the Crawl Settings
// dialog shows it to the user.
void MainWindow::chooseSecretStore()
{
    auto store = desktopSecretStore();
    // Kept as a plain pointer because store is moved from on the next line; the callback only
    // compares it, to tell whether this store is still the one in use.
    SecretStore* asked = store.get();
    m_secretStore = std::move(store);
    m_secretStoreNote = u"Secrets are kept in the desktop's secret store (its keyring), never in a file."_s;
    asked->checkAvailable([window = QPointer<MainWindow>(this), asked](const IoStatus& unavailable) {
        // The answer may come late. It is dropped if the window is gone, if useSecretStore has
        // made a choice, if another store has taken the place, or if there is no error, which
        // means the store is available.
        if (!window || window->m_secretStoreChosen || window->m_secretStore.get() != asked || !unavailable)
            return;
        window->m_secretStore = sessionSecretStore();
        window->m_secretStoreNote = u"No secret store runs on this desktop ("_s + unavailable->reason +
                                    u"): secrets are kept for this session only, and must be entered again "
                                    u"after Kestrow is restarted.";
    });
}

void MainWindow::useSecretStore(std::unique_ptr<SecretStore> store, const QString& note)
{
    m_secretStore = std::move(store);
    m_secretStoreNote = note;
    // Keeps an availability answer still on its way from replacing this store.
    m_secretStoreChosen = true;
}

void MainWindow::readAccessSecrets()
{
    const QString key = m_crawlSettings.access.secretsKey;
    if (key.isEmpty())
        return;
    // Set before the read is asked for, since the callback clears it. While it is set, startRun
    // refuses to run.
    m_secretsPending = true;
    m_secretStore->read(key, [window = QPointer<MainWindow>(this), key](const IoResult<QByteArray>& read) {
        // An answer is stale if another project's key has been loaded meanwhile, or if accepted
        // Crawl Settings have already replaced the secrets. Using it would overwrite newer values.
        if (!window || window->m_crawlSettings.access.secretsKey != key || !window->m_secretsPending)
            return;
        window->m_secretsPending = false;
        if (read.ok()) {
            window->m_accessSecrets = secretsFromText(read.value());
            return;
        }
        // Remembered so that saveProject does not take the missing secrets for deleted ones and
        // remove their entry.
        window->m_secretsUnread = true;
        window->warn(u"The project's secrets (its password, secret headers or cookies) could not be had, so it "
                     u"is loaded without them; enter them again in Crawl Settings.\n"_s +
                     read.error().describe());
    });
}

bool MainWindow::saveProject()
{
    // The settings file names the secrets' entry only while there are secrets to keep there. Secrets
    // that the store could not give (a locked keyring) are not taken for none: their entry stays. A
    // project saved under another name gets an entry of its own: the two must not share one.
    EngineContract::CrawlSettings settings = m_crawlSettings;
    const QString path = EngineContract::projectFilePath(m_folders.workFolder, m_ui.TextProjectName->text());
    // An empty owner means that no project file is tied to the key yet, so the key counts as this
    // project's.
    const bool sameProject = m_secretsKeyOwner.isEmpty() || m_secretsKeyOwner == path;
    const bool unread = m_secretsUnread && sameProject;
    if (!sameProject)
        settings.access.secretsKey.clear();
    // The entry to remove if the secrets are gone. Saving project A as B clears the key first, so
    // this is empty and A's entry stays; B gets a new key if it has secrets.
    const QString oldKey = unread ? QString() : settings.access.secretsKey;
    if (!unread && m_accessSecrets.isEmpty())
        settings.access.secretsKey.clear();
    else if (!unread && settings.access.secretsKey.isEmpty())
        settings.access.secretsKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Files come first: if they fail, neither the members nor the secret store have been changed.
    if (const IoStatus status = saveProjectFiles(m_folders.workFolder, currentSettings(), settings, m_identity)) {
        warn(u"The project file could not be saved.\n"_s + status->describe());
        return false;
    }
    m_crawlSettings = settings;
    m_secretsKeyOwner = path;
    m_secretsUnread = unread;
    // A store failure only warns; the project files are written by then, so the save still counts
    // as done.
    const auto warnIfFailed = [window = QPointer<MainWindow>(this)](const IoStatus& status) {
        if (window && status)
            window->warn(u"The project's secrets could not be kept in the secret store; they stay with this window "
                         u"until it closes.\n"_s +
                         status->describe());
    };
    if (unread)
        return true;
    if (!m_accessSecrets.isEmpty()) {
        QByteArray text = secretsText(m_accessSecrets);
        m_secretStore->write(settings.access.secretsKey, text, warnIfFailed);
        // The plain text copy is wiped as soon as the write call returns.
        wipeSecret(text);
    } else if (!oldKey.isEmpty()) {
        m_secretStore->remove(oldKey, warnIfFailed);
    }
    return true;
}

void MainWindow::crawlSettingsCommand()
{
    // One dialog at a time: a repeated command brings the open one to the front, with its edits
    // kept.
    if (m_crawlSettingsDialog) {
        m_crawlSettingsDialog->raise();
        m_crawlSettingsDialog->activateWindow();
        return;
    }
    const QString project = m_ui.TextProjectName->text();
    m_crawlSettingsDialog = new CrawlSettingsDialog(
        m_crawlSettings, m_accessSecrets, u"Crawl Settings"_s + (project.isEmpty() ? QString() : u" - " + project),
        m_secretStoreNote, m_ui.TextStartURL->text().trimmed(), this);
    m_crawlSettingsDialog->setAttribute(Qt::WA_DeleteOnClose);
    // Nothing is taken over on Cancel. Accepted values stay in memory until saveProject writes
    // them.
    connect(m_crawlSettingsDialog, &QDialog::accepted, this, [this, dialog = m_crawlSettingsDialog] {
        m_crawlSettings = dialog->settings();
        m_accessSecrets.wipe();
        m_accessSecrets = dialog->secrets();
        m_secretsPending = false; // what the dialog says replaces what the store was still to give
        m_secretsUnread = false;
    });
    // Returns at once instead of waiting for the dialog, so its result arrives through the
    // accepted signal.
    m_crawlSettingsDialog->open();
}

CrawlSettingsDialog* MainWindow::crawlSettingsDialog() const
{
    return m_crawlSettingsDialog;
}
