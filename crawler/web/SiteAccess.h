#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// What a site behind a login needs to let the crawl in (HTTP authentication, request headers,
// cookies), and where each may be sent. Every grant is bound to a URL prefix: the scheme, host and
// port of the project's Start URL unless the grant names its own prefix. A request gets a grant only
// when its URL lies under that prefix, so a credential reaches no other server, not through an
// external link, a redirect or another host's robots.txt. Nothing here is ever written to the log or
// a report; describe() names what there is without a value.
//
// An access file is UTF-8 text, a "key = value" a line, blank lines and "#" lines passed over:
//
//   user = alice                 HTTP authentication (Basic unless "auth" says otherwise)
//   password = s3cret
//   auth = basic | digest | any  (any: whichever the server asks for, at the cost of a round trip)
//   header = X-Token: 1234       a request header (repeatable)
//   cookie = session=abc         a cookie (repeatable)
//   [https://intranet.example/members/]
//   header = ...                 lines after a [prefix] are bound to that prefix
struct AccessGrant
{
    enum class Auth
    {
        Basic,
        Digest,
        Any,
    };

    QByteArray origin;     // "scheme://host:port", the default port written out
    QByteArray pathPrefix; // "/members/": the paths under the origin the grant is sent to
    QByteArray user;       // empty for no authentication
    QByteArray password;
    Auth auth = Auth::Basic;
    QList<QByteArray> headers; // "Name: value"
    QList<QByteArray> cookies; // "name=value"

    // Whether a URL of that origin (accessOrigin()) and path (encoded) lies under the prefix.
    bool covers(QByteArrayView urlOrigin, QByteArrayView path) const;
};

// A cookie of a Netscape cookies.txt file, with the attributes that say where it may go.
struct FileCookie
{
    QByteArray domain; // without a leading dot
    bool subdomains = false;
    QByteArray path;
    bool secureOnly = false;
    QByteArray name;
    QByteArray value;
};

class SiteAccess
{
public:
    // start: the project's Start URL, whose origin binds grants that name no prefix.
    explicit SiteAccess(const QUrl& start);
    SiteAccess(const SiteAccess&) = delete;
    SiteAccess& operator=(const SiteAccess&) = delete;
    ~SiteAccess(); // overwrites the secrets it holds

    // Adds an access file's grants; on failure nothing is added and the reason names the line.
    std::optional<QString> addAccessText(const QByteArray& text);
    // A request header for the Start URL's origin, "Name: value".
    std::optional<QString> addHeader(const QString& header);
    // The cookies of a Netscape cookies.txt file, for the Start URL's origin, each within its own
    // domain, path and secure attribute; expired ones are left out.
    std::optional<QString> addCookieFile(const QByteArray& text, qint64 nowSeconds);

    bool isEmpty() const { return m_grants.empty() && m_fileCookies.empty(); }
    // The grant for url, the one with the longest prefix, or null.
    const AccessGrant* grantFor(QByteArrayView url) const;
    // The Cookie header value for url: its grant's cookies and the file's cookies that fit it.
    QByteArray cookiesFor(QByteArrayView url) const;
    // What there is, for the log, without a value: "http://site:80/: authentication, 1 header".
    QStringList describe() const;

    // The largest access file that is read.
    static constexpr qsizetype MaxTextBytes = 256 * 1024;

private:
    QByteArray m_startOrigin;
    std::vector<AccessGrant> m_grants;
    std::vector<FileCookie> m_fileCookies;
};

// "scheme://host:port" of an absolute URL, with the scheme's default port written out; empty when it
// is not http or https.
QByteArray accessOrigin(const QUrl& url);
