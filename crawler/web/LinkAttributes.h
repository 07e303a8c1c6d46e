#pragma once

#include "web/HtmlNames.h"

#include <span>

// How a page refers to another URL, which decides whether the crawl follows it.
enum class LinkKind : quint8
{
    Anchor,   // <a href>, <area href>: followed when internal
    Frame,    // <frame src>, <iframe src>: followed when internal and frame sets are saved
    Resource, // <img src>, <link href>, <script src>, and the like: checked, never parsed
};

// What becomes of an attribute's link. Every row's link is rewritten in the local copies of the HTML
// Help report; Followed and Checked ones are also read by the crawl.
enum class LinkUse : quint8
{
    Followed,  // crawled as a page when internal (LinkKind Anchor or Frame)
    Checked,   // fetched to see that it is there (LinkKind Resource)
    Rewritten, // only rewritten in the local copies
};

struct LinkAttribute
{
    HtmlElement element;
    HtmlAttribute attribute;
    LinkUse use;
    LinkKind kind;
};

// The link-bearing attributes of element, the one table that reading and rewriting share.
std::span<const LinkAttribute> linkAttributesOf(HtmlElement element);

// Attributes taken out of every element of a local copy: they would load other files than the
// copies, or keep the copies from loading from disk.
constexpr HtmlAttribute droppedCopyAttributes[] = {HtmlAttribute::Srcset, HtmlAttribute::Imagesrcset,
                                                   HtmlAttribute::Integrity, HtmlAttribute::Crossorigin};
