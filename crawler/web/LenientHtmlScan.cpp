/*
 * Two separate passes go over the same bytes: one estimates how deeply elements nest, the other
 * fills an HtmlPage with title, base href, robots rules and links. Both jump from one "<" to the
 * next and let skipMarkup step over comments and declarations. The depth pass looks at tag names
 * alone, while the page pass has readTag split out the attributes, finds the link attribute in
 * linkSources and turns bytes into text with decoded. No stack of open elements is kept, so end
 * tags are not matched to start tags.
 */
#include "LenientHtmlScan.h"

#include <QHash>
#include <QSet>

#include <cctype>

using namespace Qt::StringLiterals;

namespace {

bool isNameCharacter(char c)
{
    // The cast is needed because std::isalnum is undefined for negative values, which bytes from
    // 0x80 up become where char is signed.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ':';
}

const QSet<QByteArray>& voidElements()
{
    // These have no end tag, so counting them as opened would raise the depth for good: ten br
    // tags in a row would look ten levels deep.
    static const QSet<QByteArray> names = {"area", "base", "br",   "col",   "embed",  "hr",    "img",
                                           "input", "link", "meta", "param", "source", "track", "wbr"};
    return names;
}

struct Tag
{
    QByteArray name; // lower case
    QHash<QByteArray, QByteArray> attributes;
    bool closing = false;
    bool selfClosing = false;
    qsizetype end = 0; // just past the ">"
};

// The tag that starts at html[at] == '<', or a tag with an empty name when none starts there.
Tag readTag(const QByteArray& html, qsizetype at)
{
    Tag tag;
    qsizetype i = at + 1;
    if (i < html.size() && html.at(i) == '/') {
        tag.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < html.size() && isNameCharacter(html.at(i)))
        ++i;
    tag.name = html.mid(nameStart, i - nameStart).toLower();
    while (i < html.size() && html.at(i) != '>') {
        const char c = html.at(i);
        if (std::isspace(static_cast<unsigned char>(c)) || c == '/') {
            tag.selfClosing = c == '/';
            ++i;
            continue;
        }
        const qsizetype keyStart = i;
        while (i < html.size() && html.at(i) != '=' && html.at(i) != '>' &&
               !std::isspace(static_cast<unsigned char>(html.at(i))))
            ++i;
        // The key is empty when a stray "=" stands first; its value is still consumed below, so
        // the loop advances, and the pair is then dropped.
        const QByteArray key = html.mid(keyStart, i - keyStart).toLower();
        QByteArray value;
        if (i < html.size() && html.at(i) == '=') {
            ++i;
            if (i < html.size() && (html.at(i) == '"' || html.at(i) == '\'')) {
                const char quote = html.at(i++);
                // Looking for the matching quote lets a value contain ">" and spaces. Without a
                // closing quote the value takes the rest of the page and i ends one past the size,
                // which the qMin on tag.end brings back into range.
                const qsizetype close = html.indexOf(quote, i);
                const qsizetype valueEnd = close < 0 ? html.size() : close;
                value = html.mid(i, valueEnd - i);
                i = valueEnd + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < html.size() && html.at(i) != '>' && !std::isspace(static_cast<unsigned char>(html.at(i))))
                    ++i;
                value = html.mid(valueStart, i - valueStart);
            }
        }
        if (!key.isEmpty() && !tag.attributes.contains(key))
            tag.attributes.insert(key, value);
    }
    tag.end = qMin(i + 1, html.size());
    return tag;
}

// The end of a comment or of a <!...> or <?...> declaration that starts at at, or -1 when none does.
qsizetype skipMarkup(const QByteArray& html, qsizetype at)
{
    // An unclosed comment or declaration extends to the end of the page; the size returned then
    // ends the callers' loops.
    if (html.mid(at, 4) == "<!--") {
        const qsizetype close = html.indexOf("-->", at + 4);
        return close < 0 ? html.size() : close + 3;
    }
    if (at + 1 < html.size() && (html.at(at + 1) == '!' || html.at(at + 1) == '?')) {
        const qsizetype close = html.indexOf('>', at);
        return close < 0 ? html.size() : close + 1;
    }
    return -1;
}

struct LinkSource
{
    const char* tag;
    const char* attribute;
    LinkKind kind;
};

// One row per tag name: the scan stops at the first match, so a second row for the same tag would
// not be reached.
constexpr LinkSource linkSources[] = {
    {"a", "href", LinkKind::Anchor},       {"area", "href", LinkKind::Anchor},  {"frame", "src", LinkKind::Frame},
    {"iframe", "src", LinkKind::Frame},    {"img", "src", LinkKind::Resource},  {"script", "src", LinkKind::Resource},
    {"link", "href", LinkKind::Resource},  {"embed", "src", LinkKind::Resource}, {"source", "src", LinkKind::Resource},
    {"audio", "src", LinkKind::Resource},  {"video", "src", LinkKind::Resource},
};

QString decoded(const QByteArray& value)
{
    QString text = QString::fromUtf8(value).simplified();
    // The ampersand goes last so that text is decoded just once: "&amp;lt;" becomes "&lt;" and not
    // "<".
    static const std::pair<QString, QString> entities[] = {
        {u"&lt;"_s, u"<"_s}, {u"&gt;"_s, u">"_s}, {u"&quot;"_s, u"\""_s}, {u"&#39;"_s, u"'"_s}, {u"&amp;"_s, u"&"_s}};
    for (const auto& [entity, character] : entities)
        text.replace(entity, character);
    return text;
}

} // namespace

int htmlNestingDepth(const QByteArray& html)
{
    // A div holding a p and then a br goes 1, 2, back to 1 at the end of the p, stays there for
    // the br, and returns to 0: the result is 2.
    int depth = 0;
    int deepest = 0;
    for (qsizetype at = html.indexOf('<'); at >= 0 && at < html.size(); at = html.indexOf('<', at + 1)) {
        if (const qsizetype skipped = skipMarkup(html, at); skipped >= 0) {
            // One less than the position to resume at, because the loop's step searches from at +
            // 1.
            at = skipped - 1;
            continue;
        }
        const bool closing = at + 1 < html.size() && html.at(at + 1) == '/';
        const qsizetype nameStart = at + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < html.size() && isNameCharacter(html.at(nameEnd)))
            ++nameEnd;
        if (nameEnd == nameStart)
            continue;
        // Any end tag closes one level whatever its name; the floor of 0 keeps stray end tags from
        // hiding later nesting.
        if (closing)
            depth = qMax(0, depth - 1);
        else if (!voidElements().contains(html.mid(nameStart, nameEnd - nameStart).toLower()))
            deepest = qMax(deepest, ++depth);
    }
    return deepest;
}

HtmlPage scanHtmlLeniently(const QByteArray& html, const QByteArray& productToken)
{
    HtmlPage page;
    QSet<QString> seen;
    for (qsizetype at = html.indexOf('<'); at >= 0 && at < html.size(); at = html.indexOf('<', at)) {
        if (const qsizetype skipped = skipMarkup(html, at); skipped >= 0) {
            at = skipped;
            continue;
        }
        const Tag tag = readTag(html, at);
        at = qMax(tag.end, at + 1);
        if (tag.closing || tag.name.isEmpty())
            continue;
        if (tag.name == "title" && page.title.isEmpty()) {
            // The title runs to the next "</", but at most 1200 bytes are decoded, so an unclosed
            // title does not convert the whole page; the result is then cut to 300 characters.
            const qsizetype close = html.indexOf("</", at);
            page.title = decoded(html.mid(at, qMin<qsizetype>((close < 0 ? html.size() : close) - at, 1200))).left(300);
        } else if (tag.name == "base" && page.baseHref.isEmpty()) {
            page.baseHref = decoded(tag.attributes.value("href"));
        } else if (tag.name == "meta") {
            const QByteArray name = tag.attributes.value("name").toLower();
            // Without the isEmpty test, an empty product token would match every meta tag that has
            // no name. Rules from several matching tags are merged.
            if (name == "robots" || (!productToken.isEmpty() && name == productToken.toLower()))
                page.robots.merge(parseRobotsContent(QString::fromUtf8(tag.attributes.value("content"))));
        }
        for (const LinkSource& source : linkSources) {
            if (tag.name != source.tag)
                continue;
            const QString href = decoded(tag.attributes.value(source.attribute));
            // The kind is part of the key, so one address used by both an a and an img is kept
            // twice, as "0 x.png" and "2 x.png". Addresses are compared as written, before any
            // resolving against the base.
            const QString key = QString::number(int(source.kind)) + u' ' + href;
            if (!href.isEmpty() && !seen.contains(key)) {
                seen.insert(key);
                const bool embedded = tag.name == "img" ||
                                      (tag.name == "link" && isStyleSheet(decoded(tag.attributes.value("rel"))));
                page.links.push_back({href, {}, source.kind, embedded});
            }
            break;
        }
    }
    return page;
}
