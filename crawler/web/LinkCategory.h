#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What became of a checked link, in groups a user can act on.
enum class LinkCategory : quint8 {
    Unchecked,      // not fetched: checking of its kind is off, or the crawl stopped before it
    Ok,             // answered 2xx
    Redirected,     // ended at another address that answered 2xx
    Broken,         // answered 4xx or 5xx, or redirected in a loop
    RateLimited,    // answered 429 again after one retry, or asked for too long a wait
    TimedOut,       // no answer within the time limits
    TlsFailure,     // the secure connection could not be set up or trusted
    Unreachable,    // the host's name did not resolve, or it refused the connection
    Failed,         // any other failure: a broken answer, a redirect to an unusable address
    RobotsExcluded, // robots.txt forbids fetching it
    Ignored,        // matched the project's IgnoreURLsString
};

constexpr int LinkCategoryCount = int(LinkCategory::Ignored) + 1;

// What a category tells the user to do, which decides where the reports put its links.
enum class LinkVerdict : quint8 {
    Good,        // the link works: nothing to do
    Broken,      // the target is gone or refuses for good: the link needs fixing
    NotVerified, // the crawl could not tell (a limit, a timeout, a host out of reach): look again later
    Skipped,     // not checked, by the project's settings, robots.txt or the ignore expression
};

// A short name for logs and the machine-readable report ("ok", "broken", "timed out", ...).
QString categoryName(LinkCategory category);
// A heading for the report ("Broken links", ...).
QString categoryHeading(LinkCategory category);
LinkVerdict categoryVerdict(LinkCategory category);
// Whether the link needs the user's attention: it is broken or could not be verified.
bool isFailure(LinkCategory category);

// The category of a libcurl result code that is not CURLE_OK.
LinkCategory categoryOfTransportError(int curlCode);

// Seconds to wait from a Retry-After value (delta seconds or an HTTP date), or nothing when the value
// is not understood. A date in the past gives 0.
std::optional<qint64> retryAfterSeconds(const QByteArray& value, const QDateTime& now);
