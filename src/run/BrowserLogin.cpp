/*
 * Lets a user log in through a browser with a temporary profile and hands back the cookies that
 * fit the given hosts. After start(), the pipe's notifier and a timer both lead to service(),
 * which tracks the open pages from the browser's target events. readCookies() only sends a query;
 * each usable reply replaces the cookies kept so far. When the last page closes or the connection
 * ends, end() emits the last set read. m_ended is never cleared, so finished comes at most once,
 * and not after cancel().
 */
#include "BrowserLogin.h"

#include <QDir>
#include <QJsonArray>
#include <QSocketNotifier>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int CookieReadMs = 500;

} // namespace

BrowserLogin::BrowserLogin(const QString& program, const QUrl& loginUrl, const QStringList& hosts, bool visible,
                           QObject* parent)
    : QObject(parent), m_program(program), m_loginUrl(loginUrl), m_hosts(hosts), m_visible(visible)
{
    m_poll.setInterval(CookieReadMs);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        readCookies();
        service();
    });
}

BrowserLogin::~BrowserLogin()
{
    // Set first, so that service(), readCookies() and end() do nothing if teardown reaches them.
    m_ended = true;
    delete m_notifier;
    m_connection.reset();
    m_process.stop(0);
}

bool BrowserLogin::start(QString* failure)
{
    // The folder is removed with this object; m_process is declared later and so is destroyed
    // before the folder it uses.
    m_profile.emplace(QDir::tempPath() + u"/kestrow-login-XXXXXX"_s);
    if (!m_profile->isValid()) {
        *failure = u"no profile folder could be made for the browser: "_s + m_profile->errorString();
        return false;
    }
    QStringList arguments = BrowserProcess::pipeArguments(m_profile->path());
    if (!m_visible)
        arguments << u"--headless"_s << u"--disable-gpu"_s;
    arguments << m_loginUrl.toString(QUrl::FullyEncoded);
    if (!m_process.start(m_program, arguments, failure))
        return false;
    m_connection = std::make_unique<DevToolsConnection>(m_process, 64 * 1024 * 1024);
    m_notifier = new QSocketNotifier(m_process.readDescriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &BrowserLogin::service);
    // Without this the browser reports no targets: m_pages would stay empty and every cookie reply
    // would be dropped.
    m_connection->send(u"Target.setDiscoverTargets"_s, {{u"discover"_s, true}});
    m_poll.start();
    return true;
}

void BrowserLogin::cancel()
{
    m_ended = true;
    m_poll.stop();
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_connection.reset();
    m_process.stop();
}

void BrowserLogin::service()
{
    if (m_ended || !m_connection)
        return;
    const bool open =
        m_connection->service([this](const QString& sessionId, const QString& method, const QJsonObject& params) {
            // Only events of the browser itself, which carry no session id, count here. An earlier
            // event may already have ended the login.
            if (!sessionId.isEmpty() || m_ended)
                return;
            if (method == u"Target.targetCreated") {
                const QJsonObject info = params.value(u"targetInfo"_s).toObject();
                // Workers and frames are targets too; counted as pages, they could keep the login
                // open after the last tab is closed.
                if (info.value(u"type"_s).toString() != u"page")
                    return;
                const QString id = info.value(u"targetId"_s).toString();
                m_pages.insert(id);
                if (m_context.isEmpty())
                    m_context = info.value(u"browserContextId"_s).toString();
                if (!m_hadPage) {
                    m_hadPage = true;
                    Q_EMIT pageOpened(id);
                }
            } else if (method == u"Target.targetInfoChanged") {
                // A page moved on, after a login form perhaps: the cookies at once, not at the next read.
                if (params.value(u"targetInfo"_s).toObject().value(u"type"_s).toString() == u"page")
                    readCookies();
            } else if (method == u"Target.targetDestroyed") {
                // The last tab closed: the window is done with.
                if (m_pages.remove(params.value(u"targetId"_s).toString()) && m_pages.isEmpty())
                    end();
            }
        });
    if (!open && !m_ended)
        end(); // the window was closed and the browser ended with it
}

QJsonObject BrowserLogin::cookieQuery() const
{
    // The login tab's own context: the browser's default one may not be it.
    return m_context.isEmpty() ? QJsonObject() : QJsonObject{{u"browserContextId"_s, m_context}};
}

void BrowserLogin::readCookies()
{
    if (m_ended || !m_connection)
        return;
    m_connection->send(u"Storage.getCookies"_s, cookieQuery(), {},
                       [this](const QJsonObject& result, const QString& error) {
                           // Once the window is closed its session cookies are gone: what was read before it stands.
                           if (!error.isEmpty() || m_ended || m_pages.isEmpty())
                               return;
                           // Replaced whole, not merged, so a cookie the site has since deleted
                           // does not linger.
                           m_cookies = cookiesForHosts(result.value(u"cookies"_s).toArray(), m_hosts);
                           // Kept apart from m_cookies, which is also empty after a good read that
                           // found no fitting cookie.
                           m_readAny = true;
                       });
}

void BrowserLogin::end(const QString& failure)
{
    if (m_ended)
        return;
    m_ended = true;
    m_poll.stop();
    if (m_notifier)
        m_notifier->setEnabled(false);
    // m_connection is left in place, as end() can be called from inside its service().
    m_process.stop(1000);
    const QString why = !failure.isEmpty() ? failure
                        : m_readAny        ? QString()
                                           : u"the browser ended before its cookies could be read"_s;
    Q_EMIT finished(m_cookies, why);
}

QString BrowserLogin::cookiesForHosts(const QJsonArray& cookies, const QStringList& hosts)
{
    QStringList kept;
    for (const QJsonValue& value : cookies) {
        const QJsonObject cookie = value.toObject();
        QString domain = cookie.value(u"domain"_s).toString().toLower();
        const bool withSubdomains = domain.startsWith(u'.');
        if (withSubdomains)
            domain.remove(0, 1);
        // The domain ".example.com" has lost its dot by now and fits the hosts example.com and
        // shop.example.com, but not notexample.com, since the suffix compared is ".example.com".
        // Given without the leading dot, it fits example.com alone.
        const bool fits = std::any_of(hosts.cbegin(), hosts.cend(), [&](const QString& host) {
            const QString h = host.toLower();
            return h == domain || (withSubdomains && h.endsWith(u'.' + domain));
        });
        const QString pair = cookie.value(u"name"_s).toString() + u'=' + cookie.value(u"value"_s).toString();
        // The same pair from two domains is kept once; one name with two values stays twice, as in
        // "a=1; a=2".
        if (fits && !kept.contains(pair))
            kept << pair;
    }
    return kept.join(u"; "_s);
}
