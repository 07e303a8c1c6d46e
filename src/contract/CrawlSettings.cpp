/*
 * Holds the table of crawl settings and turns a project's settings into text and back. A numeric
 * value is stored only when given, and otherwise comes from the default in its row; the access
 * settings are strings checked by AccessSettings::problem(). parseCrawlSettings() goes through the
 * lines, finds the row for a key, lets the row parse the value and stores the result, while
 * crawlSettingsText() writes only what differs from the defaults. overrideWith() lays one
 * project's given values over another's.
 */
#include "CrawlSettings.h"

#include <QList>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace EngineContract {

namespace {

using Group = CrawlSettingGroup;
using S = CrawlSetting;

} // namespace

// The rows must stand in the order of CrawlSetting, because crawlSettingRow() uses the enumerator
// as index; a row out of place would give a setting another's range and default. A row with
// choices needs the range of their indexes, as render-javascript has 0 to 2 for three words, since
// set() clamps to it.
const std::array<CrawlSettingRow, CrawlSettingCount>& crawlSettingRows()
{
    // clang-format off
    static const std::array<CrawlSettingRow, CrawlSettingCount> rows = {{
        {S::HostDelay, Group::Politeness, u"host-delay"_s, u"&Delay between requests to one host"_s, u"ms"_s,
         false, 0, 60'000, 0,
         u"least time between an answer from a host and the next request to it, one request at a time; "
         u"a longer robots.txt Crawl-delay counts instead"_s},
        {S::ConnectionsPerHost, Group::Politeness, u"connections-per-host"_s, u"Requests in flight to one &host"_s,
         {}, false, 1, 64, 16,
         u"requests in flight to one host at most; it starts at 4 and grows while answers keep their speed"_s},
        {S::Connections, Group::Politeness, u"connections"_s, u"Requests in flight in &all"_s, {}, false, 1, 256, 64,
         u"requests in flight in all"_s},
        {S::MaxCrawlDelay, Group::Politeness, u"max-crawl-delay"_s, u"Longest robots.txt &Crawl-delay honoured"_s,
         u"s"_s, false, 0, 30, 30,
         u"longest robots.txt Crawl-delay that is waited between requests to a host; 0 leaves Crawl-delay unheeded"_s},
        {S::ConnectTimeout, Group::Limits, u"connect-timeout"_s, u"Co&nnection timeout"_s, u"s"_s, false, 1, 600, 15,
         u"seconds to wait for a connection"_s},
        {S::Timeout, Group::Limits, u"timeout"_s, u"&Request timeout"_s, u"s"_s, false, 1, 3600, 60,
         u"seconds one request may take in all"_s},
        {S::MaxBodyKib, Group::Limits, u"max-body-kib"_s, u"Largest &body read"_s, u"KiB"_s, false, 1, 1024 * 1024,
         8 * 1024, u"largest body read of one page, in KiB"_s},
        {S::MaxRetryAfter, Group::Limits, u"max-retry-after"_s, u"Longest &wait for a busy host"_s, u"s"_s, false, 0,
         3600, 60, u"longest wait for a host that answered 429 or 503 (Retry-After, or backoff) before a retry"_s},
        {S::FragmentCheck, Group::Checks, u"fragment-check"_s, u"Check links' #&fragments"_s, {}, true, 0, 1, 1,
         u"check a link's #fragment against the ids and anchor names of the page it leads to"_s},
        {S::MaxCacheAge, Group::Checks, u"max-cache-age"_s, u"Remember &good external links for"_s, u"h"_s, false, 0,
         24 * 365, 24,
         u"hours a good answer of an external link is remembered and taken by later runs instead of asking "
         u"again; failures are always asked again; 0 remembers nothing"_s},
        {S::RememberInternal, Group::Checks, u"remember-internal"_s, u"Remember good internal &links too"_s, {},
         true, 0, 1, 0,
         u"remember the good answers of internal links that are only checked (images, scripts, style sheets, "
         u"files) as well; pages the crawl reads are always fetched"_s},
        {S::RenderJavaScript, Group::Checks, u"render-javascript"_s, u"Render &JavaScript"_s, {}, false, 0, 2, 0,
         u"read a page's links after its scripts have run, in headless Chromium: never; auto, only pages that "
         u"look built by script (scripts and next to no links or text); always, every page the crawl reads"_s,
         {u"never"_s, u"auto"_s, u"always"_s}},
        {S::Sitemaps, Group::Checks, u"sitemaps"_s, u"Read and anal&yze the site's sitemaps"_s, {}, true, 0, 1, 1,
         u"read the sitemaps robots.txt names (else /sitemap.xml): the pages they list within the scope are "
         u"crawled, and the report lists orphan pages and sitemap entries that need fixing"_s},
        {S::MixedContentCheck, Group::Checks, u"mixed-content-check"_s, u"Check mi&xed content"_s, {}, true, 0, 1, 1,
         u"report what https pages load over plain http: scripts, style sheets, frames and form actions "
         u"(blocked by browsers), images, audio and video (warned)"_s},
        {S::SoftNotFoundCheck, Group::Checks, u"soft-404-check"_s, u"Detect soft &404 pages"_s, {}, true, 0, 1, 1,
         u"ask each host of the site for a page that cannot exist; where it answers 200, report the pages "
         u"that read like that answer"_s},
        {S::CanonicalCheck, Group::Checks, u"canonical-check"_s, u"&Verify canonical and hreflang links"_s, {}, true,
         0, 1, 1,
         u"report canonical links that are broken, redirected, noindex or outside the site, and hreflang "
         u"alternates whose page does not link back"_s},
    }};
    // clang-format on
    return rows;
}

const CrawlSettingRow& crawlSettingRow(CrawlSetting setting)
{
    return crawlSettingRows()[size_t(setting)];
}

// Goes through the rows one by one and returns the row's own setting, so it does not depend on
// their order.
std::optional<CrawlSetting> crawlSettingByKey(QStringView key)
{
    for (const CrawlSettingRow& row : crawlSettingRows()) {
        if (key.compare(row.key, Qt::CaseInsensitive) == 0)
            return row.setting;
    }
    return std::nullopt;
}

QString crawlSettingGroupName(CrawlSettingGroup group)
{
    switch (group) {
    case Group::Politeness:
        return u"Politeness"_s;
    case Group::Limits:
        return u"Limits"_s;
    case Group::Checks:
        return u"Checks"_s;
    }
    return {};
}

// Asks for yes/no first, then for choices, then takes the setting as a number. valueText() and
// parseValue() ask in the same order, so a new kind of setting has to be added to all three.
QString CrawlSettingRow::rangeText() const
{
    if (yesNo)
        return u"takes yes or no"_s;
    if (!choices.isEmpty())
        return u"takes "_s + choices.mid(0, choices.size() - 1).join(u", "_s) + u" or " + choices.last();
    return u"takes a whole number from "_s + QString::number(minimum) + u" to " + QString::number(maximum) +
           (unit.isEmpty() ? QString() : u' ' + unit);
}

QString CrawlSettingRow::plainLabel() const
{
    // Works on a copy, because remove() changes the string in place.
    return QString(label).remove(u'&');
}

QString CrawlSettingRow::valueText(qint64 value) const
{
    if (yesNo)
        return value ? u"yes"_s : u"no"_s;
    // An index outside the list gives an empty text.
    if (!choices.isEmpty())
        return choices.value(qsizetype(value));
    return QString::number(value);
}

std::optional<qint64> CrawlSettingRow::parseValue(QStringView text) const
{
    text = text.trimmed();
    if (yesNo) {
        if (text.compare(u"yes", Qt::CaseInsensitive) == 0)
            return 1;
        if (text.compare(u"no", Qt::CaseInsensitive) == 0)
            return 0;
        return std::nullopt;
    }
    // The word's position is the value: for render-javascript "Always" gives 2.
    for (qsizetype i = 0; i < choices.size(); ++i) {
        if (text.compare(choices[i], Qt::CaseInsensitive) == 0)
            return i;
    }
    // A setting with choices takes its words only; "2" is refused, not read as an index.
    if (!choices.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // A number out of range is refused here, not clamped as in set(): 60001 for host-delay gives
    // nothing. Text that is no number or overflows 64 bits leaves ok false.
    if (!ok || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

qint64 CrawlSettings::value(CrawlSetting setting) const
{
    return m_values[size_t(setting)].value_or(crawlSettingRow(setting).defaultValue);
}

bool CrawlSettings::differsFromDefault(CrawlSetting setting) const
{
    // Compares the values, not whether one was given: connections set to 64 does not differ,
    // though isSet() says true.
    return value(setting) != crawlSettingRow(setting).defaultValue;
}

void CrawlSettings::set(CrawlSetting setting, qint64 value)
{
    const CrawlSettingRow& row = crawlSettingRow(setting);
    // A value outside the range is moved to its nearest end, so a host-delay of 70000 is kept as
    // 60000 and value() stays within the row's range.
    m_values[size_t(setting)] = qBound(row.minimum, value, row.maximum);
}

bool CrawlSettings::allDefault() const
{
    const auto& rows = crawlSettingRows();
    return access.isEmpty() && std::none_of(rows.cbegin(), rows.cend(), [this](const CrawlSettingRow& row) {
               return differsFromDefault(row.setting);
           });
}

// Equal settings may still differ in isSet(), and then they act differently when passed to
// overrideWith(). The order of the access headers counts.
bool CrawlSettings::operator==(const CrawlSettings& other) const
{
    const auto& rows = crawlSettingRows();
    return access == other.access && std::all_of(rows.cbegin(), rows.cend(), [&](const CrawlSettingRow& row) {
               return value(row.setting) == other.value(row.setting);
           });
}

void CrawlSettings::overrideWith(const CrawlSettings& other)
{
    // The access settings are replaced as a whole, not field by field: if other has only a user,
    // the prefix, headers and the rest held here are lost.
    if (!other.access.isEmpty())
        access = other.access;
    for (size_t i = 0; i < m_values.size(); ++i) {
        // Looks at whether a value was given, not at what it is, so a default given on purpose in
        // other replaces a different value here.
        if (other.m_values[i])
            m_values[i] = other.m_values[i];
    }
}

// The keys are compared exactly, so the caller passes them in lower case. Nothing is returned for
// a value that fits; an unknown key ends at the last line and is a problem itself.
std::optional<QString> AccessSettings::problem(QStringView key, QStringView value)
{
    if (key == u"access-prefix") {
        const QUrl url(value.toString(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // A user in the address is refused because access-user holds the name, and a password
        // there would stand in the file in the clear.
        if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty() ||
            !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
            return u"access-prefix is an http or https address without a user, query or fragment"_s;
        return std::nullopt;
    }
    // Unlike the prefix, the login page's address may have a query and a fragment.
    if (key == u"access-login") {
        const QUrl url(value.toString(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty() ||
            !url.userInfo().isEmpty())
            return u"access-login is an http or https address without a user"_s;
        return std::nullopt;
    }
    // HTTP's basic scheme joins name and password with a colon, so a colon in the name would move
    // the point where they are split.
    if (key == u"access-user")
        return value.contains(u':') || value.isEmpty() ? std::optional(u"access-user is a name without \":\""_s)
                                                       : std::nullopt;
    // Only lower case is taken: the parser lowers the key but not the value, so "Basic" is
    // refused.
    if (key == u"access-auth")
        return value == u"basic" || value == u"digest" || value == u"any"
                   ? std::nullopt
                   : std::optional(u"access-auth is basic, digest or any"_s);
    if (key == u"access-header") {
        const qsizetype colon = value.indexOf(u':');
        // The limit to ASCII is needed because isLetterOrNumber() also accepts the letters of
        // other scripts.
        const auto tokenCharacter = [](QChar c) {
            return c.unicode() < 0x80 && (c.isLetterOrNumber() || QStringView(u"!#$%&'*+-.^_`|~").contains(c));
        };
        // Covers a missing colon (-1) and an empty name (0). In "X-Env: staging" the colon is at 5
        // and the five characters before it are checked; "X Env: staging" fails at the blank.
        if (colon <= 0 || !std::all_of(value.begin(), value.begin() + colon, tokenCharacter))
            return u"access-header is written \"Name: value\", the name without blanks"_s;
        // A carriage return or line feed would end the header's line when it is sent; a tab is
        // allowed within a value.
        if (std::any_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x20 && c != u'\t'; }))
            return u"access-header cannot hold a control character"_s;
        return std::nullopt;
    }
    if (key == u"access-secrets") {
        const bool plain =
            !value.isEmpty() && value.size() <= 64 && std::all_of(value.begin(), value.end(), [](QChar c) {
                return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-');
            });
        return plain ? std::nullopt : std::optional(u"access-secrets names an entry of the secret store"_s);
    }
    return u"there is no setting \""_s + key.toString() + u'"';
}

QString crawlSettingsSuffix()
{
    return u".settings"_s;
}

QString crawlSettingsPathFor(const QString& projectFilePath)
{
    const QString ini = u".ini"_s;
    QString path = projectFilePath;
    // Both "shop.ini" and "shop.INI" become "shop.settings"; a path without the ending just gets
    // the suffix added.
    if (path.endsWith(ini, Qt::CaseInsensitive))
        path.chop(ini.size());
    return path + crawlSettingsSuffix();
}

// settingsFingerprint() hashes this text, so a change to its wording, its order or even its
// heading comment changes the fingerprints, and checkpoints taken before no longer fit. Going by
// the table's order makes equal settings give equal text.
QByteArray crawlSettingsText(const CrawlSettings& settings)
{
    QString text = u"# Kestrow crawl settings: a line for each setting that differs from its default.\n"_s;
    for (const CrawlSettingRow& row : crawlSettingRows()) {
        if (settings.differsFromDefault(row.setting))
            text += row.key + u" = " + row.valueText(settings.value(row.setting)) + u'\n';
    }
    const AccessSettings& access = settings.access;
    // An empty value gets no line; on reading, a missing line leaves the field empty again.
    const auto line = [&text](const char16_t* key, const QString& value) {
        if (!value.isEmpty())
            text += QStringView(key) + u" = " + value + u'\n';
    };
    line(u"access-prefix", access.prefix);
    line(u"access-user", access.user);
    // The default here is "basic" and not an empty text, so line() alone would not leave it out.
    if (access.auth != u"basic")
        line(u"access-auth", access.auth);
    for (const QString& header : access.headers)
        line(u"access-header", header);
    line(u"access-secrets", access.secretsKey);
    line(u"access-login", access.loginUrl);
    return text.toUtf8();
}

CrawlSettingsRead parseCrawlSettings(const QByteArray& text)
{
    // Returns fresh settings with the problem, so values read before the faulty line are dropped.
    const auto refuse = [](const QString& problem) { return CrawlSettingsRead{{}, problem}; };
    if (text.size() > MaxCrawlSettingsBytes)
        return refuse(u"the file is larger than "_s + QString::number(MaxCrawlSettingsBytes / 1024) + u" KiB");
    const QString decoded = QString::fromUtf8(text);
    // Decoding puts this character in place of bytes that are not UTF-8. A file that really
    // contains it is refused as well.
    if (decoded.contains(QChar::ReplacementCharacter))
        return refuse(u"the file is not UTF-8 text"_s);
    CrawlSettingsRead read;
    std::array<bool, CrawlSettingCount> seen{};
    QStringList seenAccess;
    // The views point into decoded, which must stay unchanged while they are in use.
    const QList<QStringView> lines = QStringView(decoded).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of a file with Windows line ends.
        const QStringView line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString where = u"line "_s + QString::number(i + 1) + u": ";
        // Splits at the first equals sign, so a value may contain more of them, as in a login
        // address with the query "?next=home".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            return refuse(where + u"\"key = value\" was expected"_s);
        const QStringView key = line.left(equals).trimmed();
        if (key.startsWith(u"access-", Qt::CaseInsensitive)) {
            const QString name = key.toString().toLower();
            const QString value = line.mid(equals + 1).trimmed().toString();
            // Unknown access- keys are refused here too, so a name that gets past this check and
            // has no field of its own below can only be access-header.
            if (const std::optional<QString> problem = AccessSettings::problem(name, value))
                return refuse(where + *problem);
            AccessSettings& access = read.settings.access;
            QString* single = name == u"access-prefix"    ? &access.prefix
                              : name == u"access-user"    ? &access.user
                              : name == u"access-auth"    ? &access.auth
                              : name == u"access-secrets" ? &access.secretsKey
                              : name == u"access-login"   ? &access.loginUrl
                                                          : nullptr;
            if (!single) {
                // Headers may repeat, so they are added in file order and not noted in seenAccess.
                access.headers << value;
            } else if (seenAccess.contains(name)) {
                return refuse(where + name + u" is set twice"_s);
            } else {
                seenAccess << name;
                *single = value;
            }
            continue;
        }
        const std::optional<CrawlSetting> setting = crawlSettingByKey(key);
        if (!setting)
            return refuse(where + u"there is no setting \""_s + key.toString() + u'"');
        const CrawlSettingRow& row = crawlSettingRow(*setting);
        // Tracked by setting and not by the key's spelling, so "timeout" and "Timeout" count as
        // the same one. A second line is refused even when it repeats the value.
        if (seen[size_t(*setting)])
            return refuse(where + row.key + u" is set twice"_s);
        seen[size_t(*setting)] = true;
        const std::optional<qint64> value = row.parseValue(line.mid(equals + 1));
        if (!value)
            return refuse(where + row.key + u' ' + row.rangeText());
        // The value is stored even when it equals the default, so a line in the file counts as
        // given for isSet() and overrideWith().
        read.settings.set(*setting, *value);
    }
    return read;
}

} // namespace EngineContract
