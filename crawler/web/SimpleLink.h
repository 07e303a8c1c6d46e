#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// Resolving a link of the common kind on its bytes, without a QUrl: most links on real pages are
// plain relative paths ("../library/os.html", "#id", "page.html?x=1") or http(s) URLs with a
// plain host. The page is a URL in the crawl's normalised, encoded form. Whatever is not of that
// kind (percent escapes, characters QUrl would encode, user names, IPv6 or numeric shorthand
// hosts, international host names, empty path segments, odd ports) is left to QUrl, so the answer
// given is always the one resolveLink gives.
enum class SimpleLink
{
    Url,       // resolved and normalised into the out parameter
    NotAUrl,   // another scheme (mailto:, javascript:) or an http(s) URL without a host: not crawled
    Unhandled, // not of the simple kind: resolve it with QUrl
};

SimpleLink resolveSimpleLink(QByteArrayView page, QStringView href, bool keepQuery, QByteArray* out);
