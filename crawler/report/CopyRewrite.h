#pragma once

#include "web/PageSpans.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// The links of a local copy, changed to lead to other local copies or to the live site. target gives
// a link's new value from the value as written (character references decoded) and the page's
// <base href>, or a null string to leave the link as it stands.
using LinkTarget = std::function<QString(const QString& href, const QString& baseHref)>;

// The page (UTF-8) with every link attribute's value given by target and written quoted and escaped,
// its character set declared as UTF-8, and the attributes that would point the copy elsewhere or stop
// it loading from disk taken out: <base href>, srcset, integrity, crossorigin. The changes are those
// at spans, recorded when the page was read.
QByteArray rewritePageFromSpans(const QByteArray& utf8, std::vector<PageSpan> spans, const LinkTarget& target);

// The same, reading the page for its spans first.
QByteArray rewritePageLinks(const QByteArray& utf8, const LinkTarget& target);

// The same for a copy staged at stagedPath, from the spans stored beside it when the crawl read it;
// the page is read again only when they are missing.
QByteArray rewriteStagedPage(const QByteArray& utf8, const QString& stagedPath, const LinkTarget& target);

// The style sheet with the addresses of its url() values and @import rules given by target (called
// with an empty base), written as quoted CSS strings.
QByteArray rewriteStyleSheetLinks(const QByteArray& css, const LinkTarget& target);
