#pragma once

#include "browser/BrowserProcess.h"
#include "browser/DevToolsConnection.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

class QSocketNotifier;

// A Chromium window, with a profile of its own removed afterwards, opened at a site's login page for
// the user to log in. Its cookies are read over the DevTools protocol twice a second and whenever a
// page moves on, while a tab is open (closing the window ends its session cookies); when the user has
// closed the window, the cookies of the site's hosts come out as "name=value; name=value", the form the
// crawl settings keep cookies in.
class BrowserLogin : public QObject
{
    Q_OBJECT

public:
    // hosts: those whose cookies are kept, each with its subdomains' cookies that a request to it
    // would carry. A headless browser (visible false) is for tests, which log in over the protocol.
    BrowserLogin(const QString& program, const QUrl& loginUrl, const QStringList& hosts, bool visible = true,
                 QObject* parent = nullptr);
    ~BrowserLogin() override;

    // Opens the window; false, with failure saying why, when the browser cannot be started.
    bool start(QString* failure);
    // Ends the browser without a result.
    void cancel();
    // The protocol, for a test to fill the login form with.
    DevToolsConnection* connection() { return m_connection.get(); }

    // The cookies of a cookie list as the protocol gives it (Storage.getCookies) that a request to one
    // of hosts carries, as "name=value; name=value".
    static QString cookiesForHosts(const QJsonArray& cookies, const QStringList& hosts);

Q_SIGNALS:
    // The login page's tab, once it is open.
    void pageOpened(const QString& targetId);
    // The window was closed: the cookies of the site's hosts (empty when it set none), or why they
    // could not be read.
    void finished(const QString& cookies, const QString& failure);

private:
    void service();
    void readCookies();
    QJsonObject cookieQuery() const;
    void end(const QString& failure = {});

    QString m_program;
    QUrl m_loginUrl;
    QStringList m_hosts;
    bool m_visible;
    std::optional<QTemporaryDir> m_profile;
    BrowserProcess m_process;
    std::unique_ptr<DevToolsConnection> m_connection;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_poll;
    QSet<QString> m_pages; // the page targets open
    QString m_context;     // the browser context of the login tab
    bool m_hadPage = false;
    bool m_ended = false;
    bool m_readAny = false; // the cookies were read at least once
    QString m_cookies;      // as last read
};
