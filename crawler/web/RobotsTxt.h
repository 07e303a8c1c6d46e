#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class QDataStream;

// The rules of one robots.txt file for one crawler, after the Robots Exclusion Protocol (RFC 9309):
// the groups whose user-agent line names the crawler's product token (case ignored) are merged, or
// else the "*" groups; the longest matching rule decides, an allow rule wins a tie; "*" matches any
// run of characters and a final "$" anchors the end. /robots.txt itself is always allowed.
class RobotsTxt
{
public:
    // The most of a robots.txt file that is read; the rest is ignored.
    static constexpr qsizetype MaxParsedBytes = 512 * 1024;
    // The longest Crawl-delay taken from a file: a longer one is cut to this.
    static constexpr int MaxCrawlDelayMs = 30'000;
    // The most Sitemap lines taken from a file; further ones are ignored.
    static constexpr qsizetype MaxSitemaps = 1000;

    struct Verdict
    {
        bool allowed = true;
        QString rule; // the deciding line, such as "Disallow: /private", or why everything is disallowed
    };

    // Everything allowed: no file, or a file that answered 4xx.
    static RobotsTxt allowAll();
    // Everything disallowed, with the reason (a 5xx answer, an unreachable server).
    static RobotsTxt disallowAll(const QString& reason);
    static RobotsTxt parse(const QByteArray& body, const QByteArray& productToken);

    // The verdict for a path with its query, as the URL carries them ("/a/b?x=1").
    Verdict check(const QByteArray& pathAndQuery) const;

    // The rules as a crawl's checkpoint keeps them, and back; a stream that fails to read has its
    // status set.
    void writeTo(QDataStream& out) const;
    static RobotsTxt readFrom(QDataStream& in);

    qsizetype ruleCount() const { return qsizetype(m_rules.size()); }
    // The Crawl-delay of the group that applies (seconds, fractions allowed), in milliseconds and at
    // most MaxCrawlDelayMs; 0 when the group has none or an unreadable one.
    int crawlDelayMs() const { return m_crawlDelayMs; }
    // The sitemaps the file names on its Sitemap lines, whatever group they stand in: each value that
    // is an absolute http or https URL, trimmed, in the file's order, at most MaxSitemaps. Read once
    // when a crawl starts, they are not kept in a checkpoint.
    const std::vector<QByteArray>& sitemaps() const { return m_sitemaps; }

private:
    struct Rule
    {
        bool allow = false;
        QByteArray pattern; // percent-encoding normalised
        QString line;       // as it reads in the file
    };

    std::vector<Rule> m_rules;
    QString m_disallowAllReason;
    int m_crawlDelayMs = 0;
    std::vector<QByteArray> m_sitemaps;
};

// The crawler's product token for robots.txt groups: the leading letters, "_" and "-" of a user agent
// ("Kestrow" for "Kestrow 3.2 (...)", "Mozilla" for "Mozilla/4.0 (...)").
QByteArray robotsProductToken(const QString& userAgent);

// Percent-encoding made comparable: octets outside printable ASCII encoded, escapes of unreserved
// characters decoded, hexadecimal digits in upper case.
QByteArray normaliseRobotsPath(const QByteArray& path);

// Whether pattern (with "*" and a final "$") matches the start of path, or all of it with "$".
bool robotsPatternMatches(const QByteArray& pattern, const QByteArray& path);
