/*
 * Answers which attributes of an element carry links by a binary search in one constant table
 * sorted by element. The table's order is checked at compile time, since the search depends on it.
 */
#include "LinkAttributes.h"

#include <algorithm>
#include <iterator>

namespace {

using E = HtmlElement;
using A = HtmlAttribute;
using U = LinkUse;
using K = LinkKind;

// Grouped by element, in the enum's order.
constexpr LinkAttribute table[] = {
    {E::A, A::Href, U::Followed, K::Anchor},
    {E::Area, A::Href, U::Followed, K::Anchor},
    {E::Audio, A::Src, U::Checked, K::Resource},
    {E::Body, A::Background, U::Rewritten, K::Resource},
    {E::Embed, A::Src, U::Checked, K::Resource},
    {E::Form, A::Action, U::Rewritten, K::Resource},
    {E::Frame, A::Src, U::Followed, K::Frame},
    {E::Iframe, A::Src, U::Followed, K::Frame},
    {E::Img, A::Src, U::Checked, K::Resource},
    {E::Input, A::Src, U::Rewritten, K::Resource},
    {E::Link, A::Href, U::Checked, K::Resource},
    {E::Object, A::Data, U::Rewritten, K::Resource},
    {E::Script, A::Src, U::Checked, K::Resource},
    {E::Source, A::Src, U::Checked, K::Resource},
    {E::Table, A::Background, U::Rewritten, K::Resource},
    {E::Td, A::Background, U::Rewritten, K::Resource},
    {E::Th, A::Background, U::Rewritten, K::Resource},
    {E::Video, A::Src, U::Checked, K::Resource},
    {E::Video, A::Poster, U::Rewritten, K::Resource},
};

bool byElement(const LinkAttribute& a, const LinkAttribute& b)
{
    return a.element < b.element;
}

// The comparison is repeated as a lambda because byElement is not constexpr and so cannot be
// called in a static_assert.
static_assert(std::is_sorted(std::begin(table), std::end(table),
                             [](const LinkAttribute& a, const LinkAttribute& b) { return a.element < b.element; }));

} // namespace

std::span<const LinkAttribute> linkAttributesOf(HtmlElement element)
{
    // Just the element is compared, so the other fields can stay empty. Video yields two adjacent
    // rows, Src and Poster; an element without rows yields an empty span. The span points into the
    // static table and stays valid.
    const LinkAttribute key{element, {}, {}, {}};
    const auto [first, last] = std::equal_range(std::begin(table), std::end(table), key, byElement);
    return {first, last};
}
