#pragma once

#include "web/FetchOutcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What became of a checked link, in groups a user can act on.
enum class LinkCategory : quint8
{
    Unchecked,      // not fetched: checking of its kind is off, or the crawl stopped before it
    Ok,             // answered 2xx
    Redirected,     // ended at another address that answered 2xx
    Broken,         // answered 4xx or 5xx, or redirected in a loop
    MissingAnchor,  // the page answered, but has no id or anchor name that the link's #fragment names
    RateLimited,    // answered 429 again after its retries, or asked for too long a wait
    Blocked,        // a bot protection's answer (see BlockedAnswer): the server would not tell a robot
    TimedOut,       // no answer within the time limits
    TlsFailure,     // the secure connection could not be set up or trusted
    Unreachable,    // the host's name did not resolve, or it refused the connection
    Failed,         // any other failure: a broken answer, a redirect to an unusable address
    RobotsExcluded, // robots.txt forbids fetching it
    Ignored,        // matched the project's IgnoreURLsString
    TooLong,        // longer as written than a link is read (MaxLinkLength): never requested
};

constexpr int LinkCategoryCount = int(LinkCategory::TooLong) + 1;

// What a category says of the links given it.
enum class LinkVerdict : quint8
{
    NotChecked,  // not requested: checking of its kind is off, robots.txt or the project kept it out
    Verified,    // the link works
    Broken,      // the link is wrong: the page or the anchor it names is not there
    NotVerified, // no answer that says either way: busy, blocked, timed out, unreachable
};

// A short name for logs and the machine-readable report ("ok", "broken", "timed out", ...).
QString categoryName(LinkCategory category);
// A heading for the report ("Broken links", ...).
QString categoryHeading(LinkCategory category);
LinkVerdict verdictOf(LinkCategory category);
// Whether the link needs the user's attention: broken, or not verified.
bool isFailure(LinkCategory category);

// The category of a transfer that got no answer (outcome is not Answered).
LinkCategory categoryOfFetchFailure(FetchOutcome outcome);
// Whether a failure may pass: a transfer that timed out or whose connection dropped, or an HTTP status
// of 429 or 5xx. Such a link is asked once more at the end of the crawl before it is reported.
bool isTransientFetchFailure(FetchOutcome outcome);
bool isTransientStatus(long status);

// Seconds to wait from a Retry-After value (delta seconds or an HTTP date), or nothing when the value
// is not understood. A date in the past gives 0; a wait too long to count in seconds gives the most
// a qint64 holds, so that any cap applies.
std::optional<qint64> retryAfterSeconds(const QByteArray& value, const QDateTime& now);
