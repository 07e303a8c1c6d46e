#include "SiteAccess.h"

#include "web/AsciiBytes.h"

#include "platform/SecretBytes.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Whether path lies under prefix: the prefix itself, or below it at a segment's boundary.
bool pathUnder(QByteArrayView path, QByteArrayView prefix)
{
    if (prefix.isEmpty() || prefix == "/")
        return true;
    if (!path.startsWith(prefix))
        return false;
    return prefix.endsWith('/') || path.size() == prefix.size() || path[prefix.size()] == '/';
}

// A header name as RFC 9110 allows it (a token), and a value without line breaks or other controls.
std::optional<QString> headerProblem(QByteArrayView header)
{
    const qsizetype colon = header.indexOf(':');
    if (colon <= 0)
        return u"a header is written \"Name: value\""_s;
    const QByteArrayView name = header.first(colon);
    const auto tokenCharacter = [](char c) {
        return isAsciiAlnum(c) || (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
    };
    if (!std::all_of(name.begin(), name.end(), tokenCharacter))
        return u"the header name \""_s + QString::fromLatin1(name) + u"\" holds a character a name cannot";
    for (const char* kept : {"host", "content-length", "transfer-encoding", "connection"}) {
        if (QByteArrayView(kept).compare(name, Qt::CaseInsensitive) == 0)
            return u"the header "_s + QString::fromLatin1(name) + u" is the engine's own to send";
    }
    const QByteArrayView value = header.sliced(colon + 1);
    if (std::any_of(value.begin(), value.end(), [](char c) { return uchar(c) < 0x20 && c != '\t'; }))
        return u"a header's value cannot hold a line break or another control character"_s;
    return std::nullopt;
}

// A cookie as name=value, with nothing a Cookie header would take for a separator.
bool isCookiePair(QByteArrayView pair)
{
    const qsizetype equals = pair.indexOf('=');
    return equals > 0 && std::none_of(pair.begin(), pair.end(), [](char c) {
               return uchar(c) < 0x21 || uchar(c) == 0x7f || c == ';' || c == ',';
           });
}

// The grant of grants for exactly this origin and path prefix, made when there is none yet.
AccessGrant& grantIn(std::vector<AccessGrant>& grants, const QByteArray& origin, const QByteArray& pathPrefix)
{
    for (AccessGrant& grant : grants) {
        if (grant.origin == origin && grant.pathPrefix == pathPrefix)
            return grant;
    }
    AccessGrant& grant = grants.emplace_back();
    grant.origin = origin;
    grant.pathPrefix = pathPrefix;
    return grant;
}

} // namespace

QByteArray accessOrigin(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return {};
    const int port = url.port(scheme == u"https" ? 443 : 80);
    return (scheme + u"://" + url.host(QUrl::FullyEncoded).toLower() + u':' + QString::number(port)).toLatin1();
}

bool AccessGrant::covers(QByteArrayView urlOrigin, QByteArrayView path) const
{
    return urlOrigin == origin && pathUnder(path, pathPrefix);
}

SiteAccess::SiteAccess(const QUrl& start) : m_startOrigin(accessOrigin(start)) {}

SiteAccess::~SiteAccess()
{
    for (AccessGrant& grant : m_grants) {
        wipeSecret(grant.password);
        for (QByteArray& header : grant.headers)
            wipeSecret(header);
        for (QByteArray& cookie : grant.cookies)
            wipeSecret(cookie);
    }
    for (FileCookie& cookie : m_fileCookies)
        wipeSecret(cookie.value);
}

std::optional<QString> SiteAccess::addAccessText(const QByteArray& text)
{
    if (text.size() > MaxTextBytes)
        return u"the file is larger than "_s + QString::number(MaxTextBytes / 1024) + u" KiB";
    // Read whole into a copy first, so that a file refused adds nothing.
    std::vector<AccessGrant> grants;
    AccessGrant* current = &grantIn(grants, m_startOrigin, "/");
    QList<QByteArray> lines = text.split('\n');
    // The lines hold the secrets too: overwritten however the reading ends.
    struct WipeLines
    {
        QList<QByteArray>& lines;
        ~WipeLines()
        {
            for (QByteArray& line : lines)
                wipeSecret(line);
        }
    } wipeLines{lines};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const QString where = u"line "_s + QString::number(i + 1) + u": ";
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            const QUrl prefix = QUrl::fromEncoded(line.mid(1, line.size() - 2), QUrl::StrictMode);
            const QByteArray origin = accessOrigin(prefix);
            if (!prefix.isValid() || origin.isEmpty() || prefix.host().isEmpty() || !prefix.userInfo().isEmpty())
                return where + u"[...] names the http or https address the lines below are sent to"_s;
            const QByteArray path = prefix.path(QUrl::FullyEncoded).toLatin1();
            current = &grantIn(grants, origin, path.isEmpty() ? QByteArray("/") : path);
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            return where + u"\"key = value\" was expected"_s;
        const QByteArray key = line.left(equals).trimmed().toLower();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "user") {
            if (value.contains(':'))
                return where + u"a user name cannot hold \":\""_s;
            current->user = value;
        } else if (key == "password") {
            current->password = value;
        } else if (key == "auth") {
            if (value == "basic")
                current->auth = AccessGrant::Auth::Basic;
            else if (value == "digest")
                current->auth = AccessGrant::Auth::Digest;
            else if (value == "any")
                current->auth = AccessGrant::Auth::Any;
            else
                return where + u"auth is basic, digest or any"_s;
        } else if (key == "header") {
            if (const std::optional<QString> problem = headerProblem(value))
                return where + *problem;
            current->headers << value;
        } else if (key == "cookie") {
            if (!isCookiePair(value))
                return where + u"a cookie is written name=value, without blanks, \";\" or \",\""_s;
            current->cookies << value;
        } else {
            return where + u"there is no key \""_s + QString::fromUtf8(key) +
                   u"\" (user, password, auth, header, cookie)";
        }
    }
    for (AccessGrant& grant : grants) {
        if (grant.user.isEmpty() && !grant.password.isEmpty())
            return u"a password is given without a user"_s;
        if (grant.user.isEmpty() && grant.headers.isEmpty() && grant.cookies.isEmpty())
            continue;
        AccessGrant& kept = grantIn(m_grants, grant.origin, grant.pathPrefix);
        if (!grant.user.isEmpty()) {
            kept.user = grant.user;
            kept.password = grant.password;
            kept.auth = grant.auth;
        }
        kept.headers += grant.headers;
        kept.cookies += grant.cookies;
    }
    return std::nullopt;
}

std::optional<QString> SiteAccess::addHeader(const QString& header)
{
    const QByteArray bytes = header.toUtf8().trimmed();
    if (const std::optional<QString> problem = headerProblem(bytes))
        return problem;
    grantIn(m_grants, m_startOrigin, "/").headers << bytes;
    return std::nullopt;
}

std::optional<QString> SiteAccess::addCookieFile(const QByteArray& text, qint64 nowSeconds)
{
    if (text.size() > MaxTextBytes)
        return u"the file is larger than "_s + QString::number(MaxTextBytes / 1024) + u" KiB";
    std::vector<FileCookie> cookies;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        // curl marks cookies that scripts may not read with this prefix; they are cookies all the same.
        if (line.startsWith("#HttpOnly_"))
            line = line.mid(10);
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 7)
            return u"line "_s + QString::number(i + 1) +
                   u": a cookie line has seven fields parted by tabs (domain, subdomains, path, secure, expiry, "
                   u"name, value)";
        FileCookie cookie;
        cookie.domain = fields[0].toLower();
        if (cookie.domain.startsWith('.'))
            cookie.domain = cookie.domain.mid(1);
        cookie.subdomains = fields[1].toUpper() == "TRUE";
        cookie.path = fields[2].isEmpty() ? QByteArray("/") : fields[2];
        cookie.secureOnly = fields[3].toUpper() == "TRUE";
        bool ok = false;
        const qint64 expires = fields[4].toLongLong(&ok);
        cookie.name = fields[5];
        cookie.value = fields[6];
        if (!ok || cookie.domain.isEmpty() || !isCookiePair(QByteArray(cookie.name + '=' + cookie.value)))
            return u"line "_s + QString::number(i + 1) + u": not a cookie this engine can send";
        if (expires != 0 && expires < nowSeconds)
            continue; // expired; 0 is a session cookie
        cookies.push_back(std::move(cookie));
    }
    m_fileCookies.insert(m_fileCookies.end(), cookies.begin(), cookies.end());
    return std::nullopt;
}

const AccessGrant* SiteAccess::grantFor(QByteArrayView url) const
{
    if (m_grants.empty())
        return nullptr;
    const QUrl parsed = QUrl::fromEncoded(url.toByteArray());
    const QByteArray origin = accessOrigin(parsed);
    const QByteArray path = parsed.path(QUrl::FullyEncoded).toLatin1();
    const AccessGrant* best = nullptr;
    for (const AccessGrant& grant : m_grants) {
        if (grant.covers(origin, path) && (!best || grant.pathPrefix.size() > best->pathPrefix.size()))
            best = &grant;
    }
    return best;
}

QByteArray SiteAccess::cookiesFor(QByteArrayView url) const
{
    QByteArray header;
    const auto add = [&header](const QByteArray& pair) {
        if (!header.isEmpty())
            header += "; ";
        header += pair;
    };
    if (const AccessGrant* grant = grantFor(url)) {
        for (const QByteArray& cookie : grant->cookies)
            add(cookie);
    }
    if (m_fileCookies.empty())
        return header;
    const QUrl parsed = QUrl::fromEncoded(url.toByteArray());
    if (accessOrigin(parsed) != m_startOrigin)
        return header;
    const QByteArray host = parsed.host(QUrl::FullyEncoded).toLower().toLatin1();
    const QByteArray path = parsed.path(QUrl::FullyEncoded).toLatin1();
    const bool secure = parsed.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    for (const FileCookie& cookie : m_fileCookies) {
        const bool domainFits =
            host == cookie.domain || (cookie.subdomains && host.endsWith(QByteArray('.' + cookie.domain)));
        if (domainFits && pathUnder(path.isEmpty() ? QByteArray("/") : path, cookie.path) &&
            (secure || !cookie.secureOnly))
            add(QByteArray(cookie.name + '=' + cookie.value));
    }
    return header;
}

QStringList SiteAccess::describe() const
{
    QStringList lines;
    for (const AccessGrant& grant : m_grants) {
        QStringList what;
        if (!grant.user.isEmpty())
            what << (grant.auth == AccessGrant::Auth::Basic    ? u"Basic authentication"_s
                     : grant.auth == AccessGrant::Auth::Digest ? u"Digest authentication"_s
                                                               : u"authentication"_s);
        if (!grant.headers.isEmpty())
            what << QString::number(grant.headers.size()) + (grant.headers.size() == 1 ? u" header"_s : u" headers"_s);
        if (!grant.cookies.isEmpty())
            what << QString::number(grant.cookies.size()) + (grant.cookies.size() == 1 ? u" cookie"_s : u" cookies"_s);
        lines << QString::fromLatin1(grant.origin + grant.pathPrefix) + u": " + what.join(u", "_s);
    }
    if (!m_fileCookies.empty())
        lines << QString::fromLatin1(m_startOrigin) + u"/: " + QString::number(m_fileCookies.size()) +
                     u" cookies from a cookies file";
    return lines;
}
