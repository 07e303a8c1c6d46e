#pragma once

#include "contract/CrawlSettings.h"
#include "settings/ProjectAccess.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The Crawl Settings dialog: a project's politeness, limits and checks, grouped, one field for each
// row of the crawl settings table (contract/CrawlSettings.h), each field with its unit and default;
// and its access to a site behind a login (user, password, headers, cookies), whose secrets the window
// keeps in the secret store. OK takes the values only when every one can be used; else it warns with
// what is wrong and puts the focus on the field. The dialog changes nothing but what settings() and
// secrets() give the window.
class CrawlSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // title: the window's title, which names the product and the project; storeNote: where the secrets
    // are kept, in words; startUrl: the project's Start URL, whose host's cookies a cookies.txt import
    // or a login in a browser takes, and where the browser opens unless told otherwise.
    CrawlSettingsDialog(const EngineContract::CrawlSettings& settings, const AccessSecrets& secrets,
                        const QString& title, const QString& storeNote = {}, const QString& startUrl = {},
                        QWidget* parent = nullptr);
    ~CrawlSettingsDialog() override;

    // The settings and secrets as accepted with OK.
    const EngineContract::CrawlSettings& settings() const { return m_settings; }
    const AccessSecrets& secrets() const { return m_secrets; }

    void accept() override;

private:
    void showSettings(const EngineContract::CrawlSettings& settings);
    void restoreDefaults();
    QWidget* makeAccessGroup(const QString& storeNote);
    void showAccess(const EngineContract::AccessSettings& access, const AccessSecrets& secrets);
    // The access as the fields say it, or why it cannot be used (and the field to put right).
    bool readAccess(EngineContract::AccessSettings& access, AccessSecrets& secrets);
    void importCookies();
    // Opens a browser window at a login page and takes the site's cookies once the user closes it.
    void logInWithBrowser();

    EngineContract::CrawlSettings m_settings;
    AccessSecrets m_secrets;
    QString m_startUrl;
    QString m_startHost;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QComboBox* m_auth = nullptr;
    QPlainTextEdit* m_headers = nullptr;
    QCheckBox* m_headersSecret = nullptr;
    QLineEdit* m_cookies = nullptr;
    QLineEdit* m_loginPage = nullptr;
    // The field of each setting: a text box for a number, a check box for a yes/no setting.
    std::array<QLineEdit*, EngineContract::CrawlSettingCount> m_numbers{};
    std::array<QCheckBox*, EngineContract::CrawlSettingCount> m_switches{};
    std::array<QComboBox*, EngineContract::CrawlSettingCount> m_choices{};
};
