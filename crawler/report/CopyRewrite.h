#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The links of a local copy, changed to lead to other local copies or to the live site. target gives
// a link's new value from the value as written (character references decoded) and the page's
// <base href>, or a null string to leave the link as it stands.
using LinkTarget = std::function<QString(const QString& href, const QString& baseHref)>;

// The page (UTF-8) with every link attribute's value given by target and written quoted and escaped,
// its character set declared as UTF-8, and the attributes that would point the copy elsewhere or stop
// it loading from disk taken out: <base href>, srcset, integrity, crossorigin. A page nested too deep
// for the HTML5 parser keeps its links, and gets a <base href> of liveUrl so that they lead to the site.
QByteArray rewritePageLinks(const QByteArray& utf8, const LinkTarget& target, const QString& liveUrl);

// The style sheet with the addresses of its url() values and @import rules given by target (called
// with an empty base), written as quoted CSS strings.
QByteArray rewriteStyleSheetLinks(const QByteArray& css, const LinkTarget& target);
