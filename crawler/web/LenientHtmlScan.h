#pragma once

#include "web/HtmlPage.h"

#include <QByteArray>

// The HTML5 parser's time grows with the nesting depth of the elements times their number, so a page
// nested thousands deep would hold the crawl for minutes. Such pages are read by a plain linear scan
// of their tags instead: links, title, <base href> and robots meta tags, without link texts.

// The deepest nesting of non-void elements, counted roughly from start and end tags.
int htmlNestingDepth(const QByteArray& html);

// The page read tag by tag, in linear time. html is UTF-8.
HtmlPage scanHtmlLeniently(const QByteArray& html, const QByteArray& productToken);
