#include "CrawlSettings.h"

#include <QList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace EngineContract {

namespace {

using Group = CrawlSettingGroup;
using S = CrawlSetting;

} // namespace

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
    }};
    // clang-format on
    return rows;
}

const CrawlSettingRow& crawlSettingRow(CrawlSetting setting)
{
    return crawlSettingRows()[size_t(setting)];
}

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

QString CrawlSettingRow::rangeText() const
{
    if (yesNo)
        return u"takes yes or no"_s;
    return u"takes a whole number from "_s + QString::number(minimum) + u" to " + QString::number(maximum) +
           (unit.isEmpty() ? QString() : u' ' + unit);
}

QString CrawlSettingRow::plainLabel() const
{
    return QString(label).remove(u'&');
}

QString CrawlSettingRow::valueText(qint64 value) const
{
    if (yesNo)
        return value ? u"yes"_s : u"no"_s;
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
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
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
    return value(setting) != crawlSettingRow(setting).defaultValue;
}

void CrawlSettings::set(CrawlSetting setting, qint64 value)
{
    const CrawlSettingRow& row = crawlSettingRow(setting);
    m_values[size_t(setting)] = qBound(row.minimum, value, row.maximum);
}

bool CrawlSettings::allDefault() const
{
    const auto& rows = crawlSettingRows();
    return std::none_of(rows.cbegin(), rows.cend(),
                        [this](const CrawlSettingRow& row) { return differsFromDefault(row.setting); });
}

bool CrawlSettings::operator==(const CrawlSettings& other) const
{
    const auto& rows = crawlSettingRows();
    return std::all_of(rows.cbegin(), rows.cend(),
                       [&](const CrawlSettingRow& row) { return value(row.setting) == other.value(row.setting); });
}

void CrawlSettings::overrideWith(const CrawlSettings& other)
{
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (other.m_values[i])
            m_values[i] = other.m_values[i];
    }
}

QString crawlSettingsSuffix()
{
    return u".settings"_s;
}

QString crawlSettingsPathFor(const QString& projectFilePath)
{
    const QString ini = u".ini"_s;
    QString path = projectFilePath;
    if (path.endsWith(ini, Qt::CaseInsensitive))
        path.chop(ini.size());
    return path + crawlSettingsSuffix();
}

QByteArray crawlSettingsText(const CrawlSettings& settings)
{
    QString text = u"# Kestrow crawl settings: a line for each setting that differs from its default.\n"_s;
    for (const CrawlSettingRow& row : crawlSettingRows()) {
        if (settings.differsFromDefault(row.setting))
            text += row.key + u" = " + row.valueText(settings.value(row.setting)) + u'\n';
    }
    return text.toUtf8();
}

CrawlSettingsRead parseCrawlSettings(const QByteArray& text)
{
    const auto refuse = [](const QString& problem) { return CrawlSettingsRead{{}, problem}; };
    if (text.size() > MaxCrawlSettingsBytes)
        return refuse(u"the file is larger than "_s + QString::number(MaxCrawlSettingsBytes / 1024) + u" KiB");
    const QString decoded = QString::fromUtf8(text);
    if (decoded.contains(QChar::ReplacementCharacter))
        return refuse(u"the file is not UTF-8 text"_s);
    CrawlSettingsRead read;
    std::array<bool, CrawlSettingCount> seen{};
    const QList<QStringView> lines = QStringView(decoded).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString where = u"line "_s + QString::number(i + 1) + u": ";
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            return refuse(where + u"\"key = value\" was expected"_s);
        const QStringView key = line.left(equals).trimmed();
        const std::optional<CrawlSetting> setting = crawlSettingByKey(key);
        if (!setting)
            return refuse(where + u"there is no setting \""_s + key.toString() + u'"');
        const CrawlSettingRow& row = crawlSettingRow(*setting);
        if (seen[size_t(*setting)])
            return refuse(where + row.key + u" is set twice"_s);
        seen[size_t(*setting)] = true;
        const std::optional<qint64> value = row.parseValue(line.mid(equals + 1));
        if (!value)
            return refuse(where + row.key + u' ' + row.rangeText());
        read.settings.set(*setting, *value);
    }
    return read;
}

} // namespace EngineContract
