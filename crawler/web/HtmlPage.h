#pragma once

#include "web/LinkAttributes.h"
#include "web/PageSpans.h"
#include "web/RobotsDirectives.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <vector>

// A link as read: where its value and text are kept, in the page itself or in the page's pool of
// decoded text, so that a link costs a few bytes and no allocation of its own.
struct PageLink
{
    quint32 hrefAt = 0; // the value, references decoded and trimmed: in the page, or in the pool
    quint32 hrefSize = 0;
    // What the element says of its target, blanks collapsed, shortened, in the pool: an anchor's text,
    // the alt text of an <img> or <area>, the rel of a <link> (and its hreflang: linkElementText); empty for
    // other elements.
    quint32 textAt = 0;
    quint32 textSize = 0;
    LinkKind kind = LinkKind::Anchor;
    HtmlElement element = HtmlElement::Other; // the element it was read from
    bool embedded = false; // an image or style sheet the page shows with it (<img src>, <link rel=stylesheet>)
    bool hrefInPool = false;
};

// What a page shows before any script runs, to tell a page built by script from one written whole.
struct PageShape
{
    int scripts = 0;              // <script> elements that run (not data blocks such as JSON)
    int anchors = 0;              // distinct links of <a> and <area>
    qsizetype textCharacters = 0; // visible characters but blanks, outside <noscript>; counted up to MaxShapeText
    static constexpr qsizetype MaxShapeText = 4096;

    // Whether the page looks like the shell of an application whose content a script builds: it runs a
    // script and, without it, shows fewer than 3 links and fewer than 200 characters of text.
    bool looksBuiltByScript() const { return scripts > 0 && anchors < 3 && textCharacters < 200; }
};

struct HtmlPage
{
    QString title;
    QString baseHref;                  // the first <base href>, if any
    RobotsDirectives robots;           // from <meta name="robots"> and the crawler's own meta name
    std::deque<PageLink> links;        // in document order, the same href and kind listed once
    std::vector<PageLink> formActions; // each <form action>, at most MaxFormActions: never requested
    QString text;                      // the words a reader sees, blanks collapsed; only when asked for
    std::vector<PageSpan> copySpans;   // what a local copy changes; only when asked for
    std::vector<quint32> anchors; // anchorHash of each id and <a name>, at most MaxPageAnchors; only when asked for
    bool anchorsCut = false;      // the page has more anchors than were kept
    PageShape shape;
    QByteArray source; // the page read (shared, not copied)
    QByteArray pool;   // decoded link values and link texts

    // The link's value as UTF-8, valid as long as the page is.
    QByteArrayView hrefBytes(const PageLink& link) const
    {
        return QByteArrayView(link.hrefInPool ? pool : source).sliced(link.hrefAt, link.hrefSize);
    }
    QString linkHref(const PageLink& link) const { return QString::fromUtf8(hrefBytes(link)); }
    QByteArrayView linkTextBytes(const PageLink& link) const
    {
        return QByteArrayView(pool).sliced(link.textAt, link.textSize);
    }
    QString linkText(const PageLink& link) const
    {
        return QString::fromUtf8(QByteArrayView(pool).sliced(link.textAt, link.textSize));
    }
};

// What a reading gathers beyond links, title, <base href> and robots directives.
struct PageReading
{
    bool text = false;      // the visible text (not scripts, styles or the head), up to MaxPageText characters
    bool copySpans = false; // the spans a local copy rewrites
    bool anchors = false;   // the ids and <a name> anchors a link's #fragment may name
    // Links inside a <template>, which a browser never shows until a script stamps them out. A
    // document a browser rendered is read without them: what was stamped out is in it already.
    bool templateLinks = true;
};

constexpr qsizetype MaxPageText = 256 * 1024;
constexpr qsizetype MaxFormActions = 64;
// A longer attribute value is no address a server would take, and is not read as a link to check:
// the link is kept as too long, its value as written (references not decoded, blanks at its ends
// taken off) a view of the page, so it costs no copy.
constexpr qsizetype MaxLinkLength = 64 * 1024;

// Whether the link's value is longer than MaxLinkLength (see there).
inline bool isTooLong(const PageLink& link)
{
    return link.hrefSize > quint32(MaxLinkLength);
}

// Reads an HTML document (UTF-8, any size) in one pass, as the HTML tokenizer reads it, without
// building a tree: time is linear in its size, and memory beyond the page grows only with what is
// kept. The few places where the tree builder changes what counts are followed: a <frame> counts in
// an accepted <frameset> only, and only <script> counts inside <select>.
HtmlPage readHtmlPage(const QByteArray& utf8, const QByteArray& productToken, PageReading what = {});

// The same for a page as fetched: charset is the one the server named, if any (see htmlAsUtf8).
HtmlPage parseHtmlPage(const QByteArray& body, const QByteArray& charset, const QByteArray& productToken,
                       bool withText = false);

// Whether a <link rel> value names a style sheet.
bool isStyleSheet(const QString& rel);
