#include "LinkCategory.h"

#include <QLocale>
#include <QTimeZone>

#include <curl/curl.h>

using namespace Qt::StringLiterals;

namespace {

using V = LinkVerdict;

// What the reports say of a category. The reports take their sections from this table: a category
// added here is counted, grouped and filtered with the others of its verdict.
struct CategoryTexts
{
    QStringView name;
    QStringView heading;
    LinkVerdict verdict;
};

// By LinkCategory, in its order.
constexpr CategoryTexts categoryTexts[LinkCategoryCount] = {
    {u"unchecked", u"Not checked", V::Skipped},
    {u"ok", u"OK", V::Good},
    {u"redirected", u"Redirected", V::Good},
    {u"broken", u"Broken (4xx, 5xx)", V::Broken},
    {u"rate-limited", u"Rate-limited (429)", V::NotVerified},
    {u"timed out", u"Timed out", V::NotVerified},
    {u"TLS failure", u"TLS failure", V::NotVerified},
    {u"unreachable host", u"Unreachable host", V::NotVerified},
    {u"failed", u"Other failure", V::NotVerified},
    {u"excluded by robots.txt", u"Excluded by robots.txt", V::Skipped},
    {u"ignored", u"Ignored by the project's expression", V::Skipped},
};

} // namespace

QString categoryName(LinkCategory category)
{
    return categoryTexts[int(category)].name.toString();
}

QString categoryHeading(LinkCategory category)
{
    return categoryTexts[int(category)].heading.toString();
}

LinkVerdict categoryVerdict(LinkCategory category)
{
    return categoryTexts[int(category)].verdict;
}

bool isFailure(LinkCategory category)
{
    const LinkVerdict verdict = categoryVerdict(category);
    return verdict == LinkVerdict::Broken || verdict == LinkVerdict::NotVerified;
}

LinkCategory categoryOfTransportError(int curlCode)
{
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OPERATION_TIMEDOUT:
        return LinkCategory::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return LinkCategory::TlsFailure;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return LinkCategory::Unreachable;
    default:
        return LinkCategory::Failed;
    }
}

std::optional<qint64> retryAfterSeconds(const QByteArray& value, const QDateTime& now)
{
    const QByteArray text = value.trimmed();
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (ok)
        return seconds < 0 ? std::nullopt : std::optional<qint64>(seconds);
    // IMF-fixdate, as in "Wed, 21 Oct 2015 07:28:00 GMT".
    const QDateTime date = QLocale::c().toDateTime(QString::fromLatin1(text), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s);
    if (!date.isValid())
        return std::nullopt;
    QDateTime utc = date;
    utc.setTimeZone(QTimeZone::utc());
    return qMax<qint64>(0, now.secsTo(utc));
}
