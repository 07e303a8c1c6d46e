/*
 * Converts a project's access data between the forms it is typed, stored and sent in, and checks
 * what was typed. Secrets become "key = value" lines for the store and are parsed back from them;
 * the engine's text puts the open settings first and appends those same lines. The checks and the
 * writer split headers and cookies with the same helpers, so what is checked is what gets written.
 * Cookies can also be picked for one host out of a cookies.txt file.
 */
#include "ProjectAccess.h"

#include "platform/SecretBytes.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QStringList nonEmptyLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

QStringList cookiePairs(const QString& cookies)
{
    QStringList pairs;
    for (const QString& pair : cookies.split(u';')) {
        if (!pair.trimmed().isEmpty())
            pairs << pair.trimmed();
    }
    return pairs;
}

} // namespace

void AccessSecrets::wipe()
{
    wipeSecret(password);
    wipeSecret(secretHeaders);
    wipeSecret(cookies);
}

// One line per item: the cookies "a=1; b=2" become "cookie = a=1" and "cookie = b=2". Empty parts
// write no line, so empty secrets give an empty text.
QByteArray secretsText(const AccessSecrets& secrets)
{
    QString text;
    if (!secrets.password.isEmpty())
        text += u"password = "_s + secrets.password + u'\n';
    for (const QString& header : nonEmptyLines(secrets.secretHeaders))
        text += u"header = "_s + header + u'\n';
    for (const QString& pair : cookiePairs(secrets.cookies))
        text += u"cookie = "_s + pair + u'\n';
    return text.toUtf8();
}

AccessSecrets secretsFromText(const QByteArray& text)
{
    AccessSecrets secrets;
    QStringList headers;
    QStringList cookies;
    for (const QString& line : QString::fromUtf8(text).split(u'\n')) {
        // Only the first equals sign parts key from value, so "cookie = a=1" yields the key
        // "cookie" and the value "a=1". Lines without one are skipped, as are unknown keys below.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == u"password")
            secrets.password = value;
        else if (key == u"header")
            headers << value;
        else if (key == u"cookie")
            cookies << value;
    }
    secrets.secretHeaders = headers.join(u'\n');
    secrets.cookies = cookies.join(u"; "_s);
    return secrets;
}

QByteArray engineAccessText(const EngineContract::AccessSettings& access, const AccessSecrets& secrets)
{
    // A prefix or an auth method alone does not count as access.
    if (access.user.isEmpty() && access.headers.isEmpty() && secrets.isEmpty())
        return {};
    QString text;
    // The section line has to come before the entries it covers, the secrets included.
    if (!access.prefix.isEmpty())
        text += u'[' + access.prefix + u"]\n";
    if (!access.user.isEmpty())
        text += u"user = "_s + access.user + u"\nauth = " + access.auth + u'\n';
    for (const QString& header : access.headers)
        text += u"header = "_s + header + u'\n';
    return text.toUtf8() + secretsText(secrets);
}

std::optional<QString> headersProblem(const QString& lines)
{
    for (const QString& line : nonEmptyLines(lines)) {
        if (const std::optional<QString> problem = EngineContract::AccessSettings::problem(u"access-header", line))
            return u"The header \""_s + line +
                   u"\" cannot be sent: a header is written \"Name: value\", a line each, "
                   u"the name without blanks or other marks.";
    }
    return std::nullopt;
}

std::optional<QString> cookiesProblem(const QString& cookies)
{
    for (const QString& pair : cookiePairs(cookies)) {
        const qsizetype equals = pair.indexOf(u'=');
        // Refuses blanks and control characters (below 0x21), DEL and everything beyond ASCII
        // (0x7f and up), and the comma.
        const bool plain = std::none_of(pair.begin(), pair.end(),
                                        [](QChar c) { return c.unicode() < 0x21 || c.unicode() >= 0x7f || c == u','; });
        // The name must not be empty but the value may be: "=x" has its sign at 0 and fails, "a="
        // passes.
        if (equals <= 0 || !plain)
            return u"The cookie \""_s + pair +
                   u"\" cannot be sent: cookies are written name=value, parted by "
                   u"\";\", without blanks or commas.";
    }
    return std::nullopt;
}

QString cookiesForHost(const QByteArray& cookiesTxt, const QString& host, qint64 nowSeconds)
{
    const QString wanted = host.toLower();
    QStringList pairs;
    for (QByteArray line : cookiesTxt.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // This mark starts with the comment sign, so its 10 characters are cut off before comments
        // are skipped; otherwise HttpOnly cookies would be lost.
        if (line.startsWith("#HttpOnly_"))
            line = line.mid(10);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 7)
            continue;
        QString domain = QString::fromUtf8(fields[0]).toLower();
        // The leading dot goes, so that the domain can be compared with the bare host; whether
        // subdomains match is decided by the second field.
        if (domain.startsWith(u'.'))
            domain.remove(0, 1);
        const bool subdomains = fields[1].toUpper() == "TRUE";
        bool ok = false;
        const qint64 expires = fields[4].toLongLong(&ok);
        // An expiry of 0 marks a session cookie, which is kept; so is one that expires exactly at
        // nowSeconds.
        if (!ok || (expires != 0 && expires < nowSeconds))
            continue;
        if (wanted == domain || (subdomains && wanted.endsWith(u'.' + domain)))
            pairs << QString::fromUtf8(fields[5] + '=' + fields[6]);
    }
    return pairs.join(u"; "_s);
}
