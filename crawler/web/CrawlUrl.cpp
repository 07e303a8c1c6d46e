#include "CrawlUrl.h"

#include "web/SimpleLink.h"

using namespace Qt::StringLiterals;

namespace {

int defaultPort(const QString& scheme)
{
    return scheme == u"https" ? 443 : 80;
}

} // namespace

std::optional<QUrl> normaliseUrl(const QUrl& url, const UrlRules& rules)
{
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    QUrl::FormattingOptions adjust = QUrl::RemoveFragment | QUrl::NormalizePathSegments;
    if (!rules.keepQuery)
        adjust |= QUrl::RemoveQuery;
    QUrl out = url.adjusted(adjust);
    // One pass can leave separators that a second pass removes ("http://h:///" gives "http://h//"):
    // go on to a fixed point, so that a normalised URL normalises to itself and has one key.
    // Each pass that changes the path shortens it, so this ends.
    for (;;) {
        const QUrl again = out.adjusted(QUrl::NormalizePathSegments);
        if (again == out || again.path().size() >= out.path().size())
            break;
        out = again;
    }
    if (out.host().isEmpty())
        return std::nullopt;
    out.setScheme(scheme);
    if (out.port() == defaultPort(scheme))
        out.setPort(-1);
    if (out.path().isEmpty())
        out.setPath(u"/"_s);
    if (out.hasQuery() && out.query().isEmpty())
        out.setQuery(QString());
    return out;
}

std::optional<QUrl> resolveLink(const QUrl& page, const QString& baseHref, const QString& href, const UrlRules& rules)
{
    QUrl base = page;
    if (!baseHref.isEmpty()) {
        const QUrl declared = page.resolved(QUrl(baseHref));
        if (declared.isValid())
            base = declared;
    }
    const QUrl target(href);
    if (!target.isValid())
        return std::nullopt;
    return normaliseUrl(base.resolved(target), rules);
}

std::optional<QByteArray> resolveLinkEncoded(const QByteArray& page, const QString& baseHref, const QString& href,
                                             const UrlRules& rules)
{
    QByteArray base;
    // A <base href> is resolved against the page as a link is, with its query, then stands for the page.
    if (baseHref.isEmpty() || resolveSimpleLink(page, baseHref, true, &base) == SimpleLink::Url) {
        QByteArray out;
        switch (resolveSimpleLink(baseHref.isEmpty() ? page : base, href, rules.keepQuery, &out)) {
        case SimpleLink::Url:
            return out;
        case SimpleLink::NotAUrl:
            return std::nullopt;
        case SimpleLink::Unhandled:
            break;
        }
    }
    const std::optional<QUrl> url = resolveLink(QUrl::fromEncoded(page), baseHref, href, rules);
    if (!url)
        return std::nullopt;
    return url->toEncoded(QUrl::FullyEncoded);
}

QByteArray urlKey(const QUrl& normalised, const UrlRules& rules)
{
    return urlKey(normalised.toEncoded(QUrl::FullyEncoded), rules);
}

QByteArray urlKey(const QByteArray& encoded, const UrlRules& rules)
{
    return rules.caseSensitive ? encoded : encoded.toLower();
}

QByteArray requestPath(const QUrl& url)
{
    QByteArray path = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (path.isEmpty() || path.startsWith('?'))
        path.prepend('/');
    return path;
}

QString originOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    QString host = url.host().toLower();
    if (host.contains(u':'))
        host = u'[' + host + u']'; // an IPv6 literal, which QUrl gives without its brackets
    return scheme + u"://" + host + u':' + QString::number(url.port(defaultPort(scheme)));
}

CrawlScope::CrawlScope(const QUrl& start, const QUrl& base, const UrlRules& rules) : m_rules(rules)
{
    if (const auto normalisedBase = normaliseUrl(base, {true, rules.caseSensitive}))
        m_basePrefix = scopeKey(*normalisedBase);
    addHost(start);
}

void CrawlScope::addHost(const QUrl& url)
{
    const QString key = hostKey(url);
    if (std::find(m_hosts.cbegin(), m_hosts.cend(), key) == m_hosts.cend())
        m_hosts.push_back(key);
}

QString CrawlScope::hostKey(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(defaultPort(scheme));
    // The default ports of http and https are one server for scope: a move to https stays inside.
    return url.host().toLower() + (port == defaultPort(scheme) ? QString() : u':' + QString::number(port));
}

QString CrawlScope::scopeKey(const QUrl& url) const
{
    const QString key = hostKey(url) + QString::fromLatin1(requestPath(url));
    return m_rules.caseSensitive ? key : key.toLower();
}

bool CrawlScope::contains(const QUrl& url) const
{
    if (!m_basePrefix.isEmpty())
        return scopeKey(url).startsWith(m_basePrefix);
    return std::find(m_hosts.cbegin(), m_hosts.cend(), hostKey(url)) != m_hosts.cend();
}
