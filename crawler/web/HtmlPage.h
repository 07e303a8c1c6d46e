#pragma once

#include "web/RobotsDirectives.h"

#include <QByteArray>
#include <QString>

#include <vector>

// How a page refers to another URL, which decides whether the crawl follows it.
enum class LinkKind : quint8 {
    Anchor,   // <a href>, <area href>: followed when internal
    Frame,    // <frame src>, <iframe src>: followed when internal and frame sets are saved
    Resource, // <img src>, <link href>, <script src>, and the like: checked, never parsed
};

struct PageLink
{
    QString href; // the attribute's value, trimmed, not yet resolved
    QString text; // the link's text (or an image's alt text), blanks collapsed, shortened
    LinkKind kind = LinkKind::Anchor;
    bool embedded = false; // an image or style sheet the page shows with it (<img src>, <link rel=stylesheet>)
};

struct HtmlPage
{
    QString title;
    QString baseHref;            // the first <base href>, if any
    RobotsDirectives robots;     // from <meta name="robots"> and the crawler's own meta name
    std::vector<PageLink> links; // in document order, the same href and kind listed once
    QString text;                // the words a reader sees, blanks collapsed; only when asked for
};

// Parses an HTML document (any size; the fetcher caps bodies) with an HTML5 parser. charset is the
// one the server named, if any; without it, a <meta charset> near the start counts, then UTF-8.
// With withText, the page's visible text (not scripts, styles or the head) is gathered too, up to
// MaxPageText characters.
HtmlPage parseHtmlPage(const QByteArray& body, const QByteArray& charset, const QByteArray& productToken,
                       bool withText = false);

constexpr qsizetype MaxPageText = 256 * 1024;

// Deeper pages are read by a linear scan: the HTML5 parser's time grows with depth times elements.
constexpr int MaxParsedNesting = 400;

// Whether a <link rel> value names a style sheet.
bool isStyleSheet(const QString& rel);

// The text of an HTML document as UTF-8, converted from charset when it names another encoding.
QByteArray htmlAsUtf8(const QByteArray& body, QByteArray charset);
