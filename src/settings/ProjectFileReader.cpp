/*
 * Applies the text of a project file to a settings object that already holds values. The text is
 * split into lines, each line is parsed into a key and a value or passed over, and one applier per
 * text stores the value in the field the key names. Texts are overwritten, but several switches
 * can move only one way from the value they hold. The result therefore depends on the state before
 * the call as well as on the file.
 */
#include "ProjectFileReader.h"

#include "contract/ProjectFileKeys.h"
#include "platform/EcmaRegex.h"
#include "platform/SystemText.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Trimming removes blanks (space characters) at both ends and nothing else.
QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    // Stopping at begin makes a text of blanks alone an empty view instead of one with a negative
    // length.
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

// Removes brackets wherever they stand, not just an outer pair: "[Start]URL]" gives "StartURL".
QString withoutBrackets(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c != u'[' && c != u']')
            out += c;
    }
    return out;
}

} // namespace

void forEachProjectFileLine(QStringView text, const std::function<void(QStringView line)>& visit)
{
    qsizetype start = 0;
    // A line end at the very end of the text adds no empty line: "a\r\nb\r" visits "a" and "b",
    // while "\r\r" visits two empty lines.
    while (start < text.size()) {
        const qsizetype cr = text.indexOf(u'\r', start);
        if (cr < 0) {
            visit(text.mid(start));
            return;
        }
        visit(text.mid(start, cr - start));
        start = cr + 1;
        if (start < text.size() && text[start] == u'\n')
            ++start;
    }
}

std::optional<SettingLine> parseSettingLine(QStringView line)
{
    static const QString settingLineTest = u"^\\s*\\["_s;
    if (!regexTest(line, settingLineTest, true).matched)
        return std::nullopt;
    static const QString separator = u" = "_s;
    // The first separator splits the line, so "[BaseURL] = a = b" has the value "a = b". Its
    // blanks count: "[BaseURL]=a" carries no setting, and an empty value still needs the blank
    // after the equals sign.
    const qsizetype at = line.indexOf(separator);
    if (at < 0)
        return std::nullopt;
    // Blanks are trimmed before the brackets go, so those inside the brackets stay in the key and
    // "[ StartURL ]" gives " starturl ".
    return SettingLine{withoutBrackets(trimBlanks(line.left(at))).toLower(),
                       trimBlanks(line.mid(at + separator.size())).toString()};
}

namespace {

using Key = EngineContract::ProjectFileKey;

// Applies setting lines one after another. The user-agent search keeps an index of the list's
// entries by their lower-cased text, so a file with many user-agent lines loads in linear time;
// the index gives the same answer as comparing with every entry and keeping the last equal one.
class SettingApplier
{
public:
    explicit SettingApplier(ProjectSettings& settings) : m_settings(settings) {}

    void apply(const SettingLine& line);

private:
    void applyUserAgent(const QString& value);

    // Held by reference, so the settings must outlive the applier.
    ProjectSettings& m_settings;
    QHash<QString, int> m_agentIndex;
    // The index is built at the first user-agent line; from then on the list may grow only through
    // applyUserAgent, or the two would disagree.
    bool m_indexed = false;
};

void SettingApplier::apply(const SettingLine& line)
{
    const std::optional<Key> key = EngineContract::keyFromLowerCase(line.key);
    if (!key)
        return; // a key that names no setting sets nothing
    const QString& value = line.value;
    // The comparison is exact, so "Yes" counts as neither word and each switch below falls back on
    // its own rule.
    const bool yes = value == u"yes";
    const bool no = value == u"no";

    switch (*key) {
    case Key::ProjectName:
        m_settings.ProjectName = value;
        break;
    case Key::StartURL:
        m_settings.StartURL = value;
        break;
    case Key::BaseURL:
        m_settings.BaseURL = value;
        break;
    case Key::IgnoreURLsString:
        m_settings.IgnoreURLsString = value;
        break;
    case Key::TOCPrefix:
        m_settings.TOCPrefix = value;
        break;
    case Key::UseURLQueryStrings:
        // Can only turn on: after one "yes", a later "no" in the same text changes nothing.
        m_settings.UseURLQueryStrings = m_settings.UseURLQueryStrings || yes;
        break;
    case Key::CaseSensitiveServer:
        m_settings.CaseSensitiveServer = m_settings.CaseSensitiveServer || yes;
        break;
    case Key::CheckSiteInternalLinks:
        // The reverse rule: only "no" has an effect, and no later line turns the switch on again.
        m_settings.CheckSiteInternalLinks = m_settings.CheckSiteInternalLinks && !no;
        break;
    case Key::CheckSiteExternalLinks:
        m_settings.CheckSiteExternalLinks = m_settings.CheckSiteExternalLinks && !no;
        break;
    case Key::UseRobotsMetaTag:
        m_settings.UseRobotsMetaTag = m_settings.UseRobotsMetaTag && !no;
        break;
    case Key::UseRobotsTextFile:
        m_settings.UseRobotsTextFile = m_settings.UseRobotsTextFile && !no;
        break;
    case Key::HTMLHelpOutput:
        // Here the last line decides, and any value but "no", even an empty one, turns the output
        // on.
        m_settings.HTMLHelpOutput = !no;
        break;
    case Key::HTMLHelpProg:
        m_settings.HTMLHelpProg = value;
        break;
    case Key::HTMLHelpDisplayType:
        // The numbers are positions in htmlHelpDisplayTypeEntries(), where 1 is "Books". Any other
        // text selects entry 0, and the list itself is not filled here.
        m_settings.HTMLHelpDisplayType.selected = value.toLower() == u"books" ? 1 : 0;
        break;
    case Key::CreateJavaScriptSearchFacility:
        m_settings.CreateJavaScriptSearchFacility = yes ? true : no ? false : m_settings.CreateJavaScriptSearchFacility;
        break;
    case Key::UserAgent:
        applyUserAgent(value);
        break;
    case Key::OutputDir:
    case Key::Verbose:
    case Key::LogFileDir:
    case Key::CreateLogFile:
    case Key::InfoStoreDir:
    case Key::SaveFrameSets:
        break; // the engine's own lines
    }
}

void SettingApplier::applyUserAgent(const QString& value)
{
    if (!m_indexed) {
        for (int i = 0; i < m_settings.UserAgent.entries.size(); ++i)
            m_agentIndex.insert(m_settings.UserAgent.entries.at(i).toLower(), i); // a later equal entry replaces
        m_indexed = true;
    }
    const QString wanted = value.toLower();
    // A match in any case selects the entry and keeps its spelling. With the 14 default entries, a
    // new agent is appended as entry 14, and a second line with the same agent in capitals selects
    // 14 again.
    if (const auto found = m_agentIndex.constFind(wanted); found != m_agentIndex.cend()) {
        m_settings.UserAgent.selected = *found;
        return;
    }
    m_settings.UserAgent.entries.append(value);
    m_settings.UserAgent.selected = static_cast<int>(m_settings.UserAgent.entries.size() - 1);
    m_agentIndex.insert(wanted, m_settings.UserAgent.selected);
}

} // namespace

void applyProjectFileText(ProjectSettings& settings, QStringView text)
{
    SettingApplier applier(settings);
    forEachProjectFileLine(text, [&applier](QStringView line) {
        if (const auto setting = parseSettingLine(line))
            applier.apply(*setting);
    });
}

IoStatus readProjectFile(const QString& path, ProjectSettings& settings)
{
    const IoResult<QString> text = readSystemTextFile(path);
    if (!text.ok())
        return text.error();
    applyProjectFileText(settings, text.value());
    return std::nullopt;
}
