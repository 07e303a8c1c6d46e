#pragma once

#include "RobotsDirectives.h"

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
};

struct HtmlPage
{
    QString title;
    QString baseHref;            // the first <base href>, if any
    RobotsDirectives robots;     // from <meta name="robots"> and the crawler's own meta name
    std::vector<PageLink> links; // in document order, the same href and kind listed once
};

// Parses an HTML document (any size; the fetcher caps bodies) with an HTML5 parser. charset is the
// one the server named, if any; without it, a <meta charset> near the start counts, then UTF-8.
HtmlPage parseHtmlPage(const QByteArray& body, const QByteArray& charset, const QByteArray& productToken);

// The text of an HTML document as UTF-8, converted from charset when it names another encoding.
QByteArray htmlAsUtf8(const QByteArray& body, QByteArray charset);
