#pragma once

#include "web/HtmlNames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// What a link says of its target beyond its address: the relation a <link> names (rel, and the
// language of an alternate), and whether a subresource undoes a secure page.

// A <link>'s text as the page reader keeps it: its rel, and with an hreflang the language after it,
// written so that the text reads as the element does: alternate" hreflang="de.
QString linkElementText(const QString& rel, const QString& hreflang);

struct LinkRelation
{
    bool canonical = false; // rel holds "canonical"
    bool alternate = false; // rel holds "alternate"
    QByteArray hreflang;    // the language of an alternate, as written; empty when none

    // The page's version in another language.
    bool languageAlternate() const { return alternate && !hreflang.isEmpty(); }
    // A canonical or a language alternate names a page of its own, which the crawl reads.
    bool namesPage() const { return canonical || languageAlternate(); }
};

// The relation a <link> (or a Link header's link) names by its rel and hreflang values.
LinkRelation linkRelation(QByteArrayView rel, QByteArrayView hreflang);
// The relation of a link read from element with the text the page reader kept for it.
LinkRelation linkRelationOf(HtmlElement element, QByteArrayView text);

// What browsers make of a subresource loaded over plain http by a page loaded over https.
enum class MixedContent : quint8
{
    None,    // not mixed: the page is not https, the target is not http, or the link loads nothing itself
    Passive, // an image, audio or video: shown, with a warning that the page is not wholly secure
    Active,  // a script, style sheet, frame, embedded object or form action: blocked, the page breaks
};

// The mixed content of a link from pageUrl to targetUrl (both encoded, as the crawl keeps them), read
// from element; linkText is a <link>'s text (linkElementText), whose rel says what it loads.
MixedContent mixedContentOf(QByteArrayView pageUrl, QByteArrayView targetUrl, HtmlElement element,
                            QByteArrayView linkText);

// "active", "passive", or empty for None.
QString mixedContentName(MixedContent mixed);
