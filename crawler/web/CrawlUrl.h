#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// How the project wants URLs compared.
struct UrlRules
{
    bool keepQuery = false;     // UseURLQueryStrings
    bool caseSensitive = false; // CaseSensitiveServer
};

// The absolute http or https URL a link stands for, made canonical: scheme and host in lower case,
// the scheme's default port left out, "." and ".." steps resolved, an empty path made "/", the
// fragment dropped, and the query dropped unless the rules keep it. Other schemes give nothing.
std::optional<QUrl> normaliseUrl(const QUrl& url, const UrlRules& rules);

// A link's target resolved against the page (or its <base href>) and normalised.
std::optional<QUrl> resolveLink(const QUrl& page, const QString& baseHref, const QString& href, const UrlRules& rules);
// The same for the page's normalised URL as encoded, giving the target encoded. Common links are
// resolved on their bytes, about ten times faster than through QUrl; the others through QUrl.
std::optional<QByteArray> resolveLinkEncoded(const QByteArray& page, const QString& baseHref, const QString& href,
                                             const UrlRules& rules);

// The key under which URLs count as the same: the normalised URL, all in lower case when the
// server is not case-sensitive.
QByteArray urlKey(const QUrl& normalised, const UrlRules& rules);
// The same from the normalised URL already encoded.
QByteArray urlKey(const QByteArray& encoded, const UrlRules& rules);

// The path and query of a URL as sent to the server, for robots.txt rules.
QByteArray requestPath(const QUrl& url);

// The server a URL is fetched from, as "scheme://host:port": the unit of robots.txt and of the
// per-host connection limit.
QString originOf(const QUrl& url);

// Which URLs the crawl follows: those under the base URL when the project has one, else those on the
// start URL's host. http and https count as one (a site that moves to https stays in scope), and
// case counts only on a case-sensitive server.
class CrawlScope
{
public:
    CrawlScope(const QUrl& start, const QUrl& base, const UrlRules& rules);

    bool contains(const QUrl& url) const;
    // Takes a further host into scope (the host the start URL redirected to); no effect with a base URL.
    void addHost(const QUrl& url);
    // The hosts in scope, by their keys, the start URL's first: what a crawl's checkpoint keeps.
    const std::vector<QString>& hostKeys() const { return m_hosts; }
    void setHostKeys(std::vector<QString> keys) { m_hosts = std::move(keys); }

private:
    QString scopeKey(const QUrl& url) const;
    QString hostKey(const QUrl& url) const;

    UrlRules m_rules;
    QString m_basePrefix; // empty without a base URL
    std::vector<QString> m_hosts;
};
