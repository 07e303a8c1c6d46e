#pragma once

#include <QByteArrayView>

#include <optional>

// The places a link's #fragment can name on an HTML page: the ids of its elements and the names of
// its <a name> anchors. They are kept as hashes of their UTF-8 bytes, and a fragment is compared by
// the hash of its percent-decoded bytes, as a browser decodes it before looking for the element.

// The most anchors kept of one page; a page with more is taken as having anchors not all known.
constexpr qsizetype MaxPageAnchors = 16 * 1024;
// The most links of one page whose fragments are checked, each distinct fragment a link of its own;
// further ones count as links to their page, so that a page of endless "#n" links stays small, and
// the reports say how many were not checked.
constexpr qsizetype MaxPageFragmentLinks = 16 * 1024;

quint32 anchorHash(QByteArrayView utf8);

// The hash a fragment (as written after "#", without it) is looked for by, or nothing for one that
// names no anchor to check: empty or "top" (the top of the page), a route for the page's scripts
// ("#!/..."), or only a text directive (":~:text=...").
std::optional<quint32> fragmentAnchorHash(QByteArrayView fragment);

// The fragment of a link as written: what follows its first "#", or an empty view.
QByteArrayView fragmentOf(QByteArrayView href);
