/*
 * Turns the outcome of a link check into a category, and a category into its name, heading and
 * verdict. The category functions index one constant table by the enum's value, so the order of
 * its rows is essential and is checked at compile time. The remaining functions judge raw results:
 * which category a failed transfer gets, whether a failure may pass, and how long a Retry-After
 * value asks to wait.
 */
#include "LinkCategory.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

struct CategoryRow
{
    LinkCategory category;
    QStringView name;
    QStringView heading;
    LinkVerdict verdict;
};

using V = LinkVerdict;
// By LinkCategory, in its order: the one place that names a category and says what it means.
constexpr CategoryRow categoryRows[LinkCategoryCount] = {
    {LinkCategory::Unchecked, u"unchecked", u"Not checked", V::NotChecked},
    {LinkCategory::Ok, u"ok", u"OK", V::Verified},
    {LinkCategory::Redirected, u"redirected", u"Redirected", V::Verified},
    {LinkCategory::Broken, u"broken", u"Broken (4xx, 5xx)", V::Broken},
    {LinkCategory::MissingAnchor, u"missing anchor", u"Missing anchor (#fragment)", V::Broken},
    {LinkCategory::RateLimited, u"rate-limited", u"Rate-limited (429)", V::NotVerified},
    {LinkCategory::Blocked, u"blocked", u"Blocked (bot protection)", V::NotVerified},
    {LinkCategory::TimedOut, u"timed out", u"Timed out", V::NotVerified},
    {LinkCategory::TlsFailure, u"TLS failure", u"TLS failure", V::NotVerified},
    {LinkCategory::Unreachable, u"unreachable host", u"Unreachable host", V::NotVerified},
    {LinkCategory::Failed, u"failed", u"Other failure", V::Broken},
    {LinkCategory::RobotsExcluded, u"excluded by robots.txt", u"Excluded by robots.txt", V::NotChecked},
    {LinkCategory::Ignored, u"ignored", u"Ignored by the project's expression", V::NotChecked},
    {LinkCategory::TooLong, u"URL too long", u"Not checked: the URL is too long", V::NotChecked},
};

// A forgotten row is caught too: the array has a fixed size, so the last entry would be
// zero-filled, and its category 0 would not equal its index.
constexpr bool rowsInOrder()
{
    for (int i = 0; i < LinkCategoryCount; ++i) {
        if (int(categoryRows[i].category) != i)
            return false;
    }
    return true;
}
static_assert(rowsInOrder(), "categoryRows must follow LinkCategory's order");

} // namespace

QString categoryName(LinkCategory category)
{
    return categoryRows[int(category)].name.toString();
}

QString categoryHeading(LinkCategory category)
{
    return categoryRows[int(category)].heading.toString();
}

LinkVerdict verdictOf(LinkCategory category)
{
    return categoryRows[int(category)].verdict;
}

bool isFailure(LinkCategory category)
{
    // NotChecked is no failure, so links left out by robots.txt or by the project do not count as
    // one.
    const LinkVerdict verdict = verdictOf(category);
    return verdict == LinkVerdict::Broken || verdict == LinkVerdict::NotVerified;
}

LinkCategory categoryOfFetchFailure(FetchOutcome outcome)
{
    switch (outcome) {
    case FetchOutcome::TimedOut:
        return LinkCategory::TimedOut;
    case FetchOutcome::TlsFailure:
        return LinkCategory::TlsFailure;
    case FetchOutcome::Unreachable:
        return LinkCategory::Unreachable;
    // The other outcomes are listed without a default, so that a compiler can warn when a new one
    // is not handled here.
    case FetchOutcome::Answered:
    case FetchOutcome::Dropped:
    case FetchOutcome::HeaderTooLarge:
    case FetchOutcome::TooManyRedirects:
    case FetchOutcome::RedirectNotFollowed:
    case FetchOutcome::OtherFailure:
        break;
    }
    return LinkCategory::Failed;
}

bool isTransientFetchFailure(FetchOutcome outcome)
{
    return outcome == FetchOutcome::TimedOut || outcome == FetchOutcome::Dropped;
}

bool isTransientStatus(long status)
{
    // 429, 500 and 503 count as transient; 404 and 600 do not.
    return status == 429 || (status >= 500 && status < 600);
}

std::optional<qint64> retryAfterSeconds(const QByteArray& value, const QDateTime& now)
{
    // No understood form is longer; a longer value from a hostile server is not parsed at all.
    constexpr qsizetype LongestValue = 64;
    const QByteArray text = value.trimmed();
    if (text.isEmpty() || text.size() > LongestValue)
        return std::nullopt;
    // Signs are not digits, so "-5" falls through to the date parser and gives nothing.
    if (std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; })) {
        bool ok = false;
        const qint64 seconds = text.toLongLong(&ok);
        return ok ? seconds : std::numeric_limits<qint64>::max(); // digits past a qint64: forever
    }
    // IMF-fixdate, as in "Wed, 21 Oct 2015 07:28:00 GMT".
    const QDateTime date = QLocale::c().toDateTime(QString::fromLatin1(text), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s);
    if (!date.isValid())
        return std::nullopt;
    // The pattern treats GMT as plain text, so the parsed value is in local time. Setting the zone
    // keeps the clock reading and changes the moment it means: 07:28:00 becomes 07:28:00 UTC,
    // which is 60 seconds away when now is 07:27:00 UTC.
    QDateTime utc = date;
    utc.setTimeZone(QTimeZone::utc());
    return qMax<qint64>(0, now.secsTo(utc));
}
