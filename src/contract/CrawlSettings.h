#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// A project's crawl settings beyond its project file: politeness, limits and checks. The project
// file's lines are fixed, so these live in a file of their own beside it, "<project>.settings", which
// the job manager writes and both programs read through this one table; the engine's command-line
// options of the same names (--host-delay=...) override the file.
//
// The file is UTF-8 text, a line "key = value" for each setting that differs from its default;
// blank lines and lines that start with "#" are passed over:
//
//   # Kestrow crawl settings
//   host-delay = 500
//   fragment-check = no
namespace EngineContract {

enum class CrawlSetting
{
    HostDelay,
    ConnectionsPerHost,
    Connections,
    MaxCrawlDelay,
    ConnectTimeout,
    Timeout,
    MaxBodyKib,
    MaxRetryAfter,
    FragmentCheck,
    MaxCacheAge,
    RememberInternal,
    RenderJavaScript,
    Sitemaps,
    MixedContentCheck,
    SoftNotFoundCheck,
    CanonicalCheck,
};
constexpr int CrawlSettingCount = int(CrawlSetting::CanonicalCheck) + 1;

// The values of render-javascript, in the order of its choices.
enum class RenderJavaScript
{
    Never,
    Auto,
    Always,
};

// How the crawl settings dialog groups them.
enum class CrawlSettingGroup
{
    Politeness,
    Limits,
    Checks,
};

struct CrawlSettingRow
{
    CrawlSetting setting;
    CrawlSettingGroup group;
    QString key;    // the file's key, and the engine's option with "--" before it
    QString label;  // the dialog's caption, "&" before its access key
    QString unit;   // "ms", "s", "KiB"; empty for a count and for a yes/no setting
    bool yesNo;     // written "yes" or "no", held as 1 or 0
    qint64 minimum; // the range a whole number must be in
    qint64 maximum;
    qint64 defaultValue;
    QString meaning; // what it does, for --help and the dialog's tool tips
    // A setting that takes one of a few words: the words, each held as its index.
    QStringList choices = {};

    // What a value must be: "takes a whole number from 0 to 60000 ms", "takes yes or no", "takes never,
    // auto or always".
    QString rangeText() const;
    // The label without its access key's "&": "Delay between requests to one host".
    QString plainLabel() const;
    // The value as the file and the dialog write it: "500", "yes".
    QString valueText(qint64 value) const;
    // A value as typed or read; nothing when it is not one of this setting's values.
    std::optional<qint64> parseValue(QStringView text) const;
};

// Every setting, in the order of CrawlSetting (and of the dialog and --help).
const std::array<CrawlSettingRow, CrawlSettingCount>& crawlSettingRows();
const CrawlSettingRow& crawlSettingRow(CrawlSetting setting);
// The setting the key names, compared ignoring case; nothing for an unknown key.
std::optional<CrawlSetting> crawlSettingByKey(QStringView key);
QString crawlSettingGroupName(CrawlSettingGroup group); // "Politeness"

// A project's access to a site behind a login, as its settings file keeps it: where it goes and who
// logs in, in the clear, and the secrets (password, secret header values, cookies) only as the name
// of their entry in the desktop's secret store, never a value.
//
//   access-prefix = https://staging.example/   the URLs it goes to; none: the Start URL's server
//   access-user = alice
//   access-auth = basic                        basic, digest or any
//   access-header = X-Env: staging             a header that is no secret (repeatable)
//   access-secrets = 0f3c...                   the secret store's entry
//   access-login = https://shop.example/login  the login page: a page that redirects there has lost the session
struct AccessSettings
{
    QString prefix;
    QString user;
    QString auth = QStringLiteral("basic");
    QStringList headers;
    QString secretsKey;
    QString loginUrl;

    bool isEmpty() const
    {
        return prefix.isEmpty() && user.isEmpty() && auth == u"basic" && headers.isEmpty() && secretsKey.isEmpty() &&
               loginUrl.isEmpty();
    }
    bool operator==(const AccessSettings&) const = default;
    // Why a value cannot be kept, or nothing: "access-auth is basic, digest or any".
    static std::optional<QString> problem(QStringView key, QStringView value);
};

// The settings of one project: a value given for some settings, the default for the others.
class CrawlSettings
{
public:
    AccessSettings access;

    qint64 value(CrawlSetting setting) const;
    // Whether a value was given, even one equal to the default: it overrides another's.
    bool isSet(CrawlSetting setting) const { return m_values[size_t(setting)].has_value(); }
    bool differsFromDefault(CrawlSetting setting) const;
    // Gives a value, clamped to the setting's range.
    void set(CrawlSetting setting, qint64 value);
    void reset(CrawlSetting setting) { m_values[size_t(setting)].reset(); }
    // Whether every setting has its default value.
    bool allDefault() const;
    // Takes the values given in other in place of these.
    void overrideWith(const CrawlSettings& other);

    // The same values, given or by default.
    bool operator==(const CrawlSettings& other) const;

private:
    std::array<std::optional<qint64>, CrawlSettingCount> m_values;
};

// ".settings": what the crawl settings file's name ends with.
QString crawlSettingsSuffix();
// The crawl settings file of a project file: its path with ".ini" (or nothing, when it does not end
// so) replaced by ".settings".
QString crawlSettingsPathFor(const QString& projectFilePath);

// The file's text for these settings: a heading comment, then a line for each value that differs from
// its default.
QByteArray crawlSettingsText(const CrawlSettings& settings);

// What reading a crawl settings file found: the settings, or why the file cannot be used ("line 3:
// host-delay takes a whole number from 0 to 60000 ms"), in which case the settings are all defaults.
struct CrawlSettingsRead
{
    CrawlSettings settings;
    QString problem;
};
CrawlSettingsRead parseCrawlSettings(const QByteArray& text);
// The largest crawl settings file that is read.
constexpr qsizetype MaxCrawlSettingsBytes = 64 * 1024;

} // namespace EngineContract
