/*
 * Maps the names of HTML elements and attributes to their enum values, and elements back to their
 * names. Two constant tables hold the data, and compile-time checks guard their order and the
 * attribute count. On the first lookup of each kind a hash index is built over its table; it
 * stores row numbers only, so each hit is read back from the table. Names are compared byte for
 * byte with lower-case entries, so callers must pass them in lower case.
 */
#include "HtmlNames.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

namespace {

// One row of the element table: a name and what lookupElement returns for it. The names are string
// literals, so views of them stay valid for the whole run.
struct NamedElement
{
    std::string_view name;
    ElementName entry;
};

// One-letter forms of the flags keep the table's columns narrow; a row joins several with |, and 0
// means none.
constexpr quint8 I = InlineElement;
constexpr quint8 L = LeavesForeign;
constexpr quint8 F = EndsFramesetStart;
using E = HtmlElement;

// Sorted by name; laid out as a table.
// clang-format off
constexpr NamedElement elements[] = {
    {"a", {E::A, I}},           {"abbr", {E::Other, I}},      {"applet", {E::Other, F}},
    {"area", {E::Area, F}},     {"audio", {E::Audio, 0}},     {"b", {E::Other, I | L}},
    {"base", {E::Base, 0}},     {"bdi", {E::Other, I}},       {"bdo", {E::Other, I}},
    {"big", {E::Other, I | L}}, {"blockquote", {E::Other, L}}, {"body", {E::Body, L}},
    {"br", {E::Other, L | F}},  {"center", {E::Other, L}},    {"cite", {E::Other, I}},
    {"code", {E::Other, I | L}}, {"data", {E::Other, I}},     {"dd", {E::Other, L | F}},
    {"dfn", {E::Other, I}},     {"div", {E::Other, L}},       {"dl", {E::Other, L}},
    {"dt", {E::Other, L | F}},  {"em", {E::Other, I | L}},    {"embed", {E::Embed, L | F}},
    {"font", {E::Other, I}},    {"form", {E::Form, 0}},       {"frame", {E::Frame, 0}},
    {"frameset", {E::Frameset, 0}}, {"h1", {E::Other, L}},    {"h2", {E::Other, L}},
    {"h3", {E::Other, L}},      {"h4", {E::Other, L}},        {"h5", {E::Other, L}},
    {"h6", {E::Other, L}},      {"head", {E::Head, L}},       {"hr", {E::Other, L | F}},
    {"i", {E::Other, I | L}},   {"iframe", {E::Iframe, F}},   {"image", {E::Image, 0}},
    {"img", {E::Img, L | F}},   {"input", {E::Input, F}},     {"kbd", {E::Other, I}},
    {"keygen", {E::Other, F}},  {"label", {E::Other, I}},     {"li", {E::Other, L | F}},
    {"link", {E::Link, 0}},     {"listing", {E::Other, L | F}}, {"mark", {E::Other, I}},
    {"marquee", {E::Other, F}}, {"math", {E::Math, 0}},       {"menu", {E::Other, L}},
    {"meta", {E::Meta, L}},     {"nobr", {E::Other, L}},      {"noembed", {E::Noembed, 0}},
    {"noframes", {E::Noframes, 0}}, {"noscript", {E::Noscript, 0}}, {"object", {E::Object, F}},
    {"ol", {E::Other, L}},      {"p", {E::Other, L}},         {"plaintext", {E::Plaintext, 0}},
    {"pre", {E::Other, L | F}}, {"q", {E::Other, I}},         {"ruby", {E::Other, L}},
    {"s", {E::Other, I | L}},   {"samp", {E::Other, I}},      {"script", {E::Script, 0}},
    {"select", {E::Select, F}}, {"small", {E::Other, I | L}}, {"source", {E::Source, 0}},
    {"span", {E::Other, I | L}}, {"strike", {E::Other, I | L}}, {"strong", {E::Other, I | L}},
    {"style", {E::Style, 0}},   {"sub", {E::Other, I | L}},   {"sup", {E::Other, I | L}},
    {"svg", {E::Svg, 0}},       {"table", {E::Table, L | F}}, {"td", {E::Td, 0}},
    {"template", {E::Template, 0}}, {"textarea", {E::Textarea, F}}, {"th", {E::Th, 0}},
    {"time", {E::Other, I}},    {"title", {E::Title, 0}},     {"tt", {E::Other, I | L}},
    {"u", {E::Other, I | L}},   {"ul", {E::Other, L}},        {"var", {E::Other, I | L}},
    {"video", {E::Video, 0}},   {"wbr", {E::Other, I | F}},   {"xmp", {E::Xmp, F}},
};
// clang-format on

using A = HtmlAttribute;

// Sorted by name.
constexpr std::pair<std::string_view, HtmlAttribute> attributes[] = {
    {"action", A::Action},
    {"alt", A::Alt},
    {"background", A::Background},
    {"charset", A::Charset},
    {"content", A::Content},
    {"crossorigin", A::Crossorigin},
    {"data", A::Data},
    {"href", A::Href},
    {"hreflang", A::Hreflang},
    {"http-equiv", A::HttpEquiv},
    {"id", A::Id},
    {"imagesrcset", A::Imagesrcset},
    {"integrity", A::Integrity},
    {"name", A::Name},
    {"poster", A::Poster},
    {"rel", A::Rel},
    {"src", A::Src},
    {"srcset", A::Srcset},
    {"style", A::Style},
    {"type", A::Type},
    {"xlink:href", A::XlinkHref},
};

// A row added out of order stops the build. The hash index itself would work with the rows in any
// order.
static_assert(std::is_sorted(std::begin(elements), std::end(elements),
                             [](const NamedElement& a, const NamedElement& b) { return a.name < b.name; }));
static_assert(std::is_sorted(std::begin(attributes), std::end(attributes),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));
// A new attribute needs both its row here and a matching HtmlAttributeCount, or the build fails.
static_assert(std::size(attributes) == HtmlAttributeCount);

// Every tag of a page is looked up, so a name is hashed once into a small open-addressed table of
// the entries' indexes and compared with at most a few candidates, instead of a binary search that
// compares it with seven names. Names longer than the longest entry miss at once.
template <size_t Count> class NameIndex
{
public:
    // Enters the rows in table order. nameOf gives the name of a row, and find must be passed the
    // same function, since the index keeps no names of its own.
    template <typename NameOf> explicit NameIndex(NameOf nameOf)
    {
        // -1 marks a free slot; the zeros the array starts with would read as row 0.
        m_slots.fill(-1);
        for (size_t i = 0; i < Count; ++i) {
            const std::string_view name = nameOf(i);
            m_longest = std::max(m_longest, name.size());
            size_t slot = hashOf(name);
            // On a collision the row goes to the next free slot, going round from 255 to 0. Free
            // slots are certain to exist, so the loop ends.
            while (m_slots[slot] >= 0)
                slot = (slot + 1) % Slots;
            m_slots[slot] = qint16(i);
        }
    }

    // The entry's index, or -1.
    template <typename NameOf> int find(std::string_view name, NameOf nameOf) const
    {
        // The length check comes before hashing, so a very long name costs nothing.
        if (name.empty() || name.size() > m_longest)
            return -1;
        // Follows the same path as the constructor. Nothing is ever removed, so a free slot proves
        // that the name is absent: it would have been put there at the latest.
        for (size_t slot = hashOf(name); m_slots[slot] >= 0; slot = (slot + 1) % Slots) {
            if (nameOf(size_t(m_slots[slot])) == name)
                return m_slots[slot];
        }
        return -1;
    }

private:
    static constexpr size_t Slots = 256; // over twice the entries, so probes stay short
    // Allows at most 127 rows. More than half of the slots then stay free, which ends the probe
    // loops, and each row number fits in a qint16.
    static_assert(Count * 2 < Slots);

    // Starts from the length, then multiplies by 31 and adds each byte: "a" gives 1 * 31 + 97 =
    // 128, so it lands in slot 128. Overflow for longer names merely wraps, as size_t is unsigned.
    static size_t hashOf(std::string_view name)
    {
        size_t hash = name.size();
        for (const char c : name)
            hash = hash * 31 + static_cast<unsigned char>(c);
        return hash % Slots;
    }

    // Row numbers by slot, -1 where free.
    std::array<qint16, Slots> m_slots{};
    // Length of the longest name entered; find turns away anything longer.
    size_t m_longest = 0;
};

std::string_view elementNameAt(size_t i)
{
    return elements[i].name;
}

std::string_view attributeNameAt(size_t i)
{
    return attributes[i].first;
}

} // namespace

ElementName lookupElement(const char* name, qsizetype length)
{
    // Built once, on the first call; C++ makes that initialization safe between threads.
    static const NameIndex<std::size(elements)> index(elementNameAt);
    const int found = index.find(std::string_view(name, size_t(length)), elementNameAt);
    // Row 0 is a valid hit, hence >= 0. An unknown name gets a default ElementName.
    return found >= 0 ? elements[found].entry : ElementName{};
}

const char* elementName(HtmlElement element)
{
    // Many rows share Other, so a search would return the first of them, "abbr", whatever the
    // element really was.
    if (element == HtmlElement::Other)
        return "";
    // A linear search, as the index works only from name to row.
    const auto* found = std::find_if(std::begin(elements), std::end(elements),
                                     [element](const NamedElement& entry) { return entry.entry.element == element; });
    // data() can serve as a C string because each name views a whole literal, with its terminating
    // zero.
    return found != std::end(elements) ? found->name.data() : "";
}

// Returns the HtmlAttribute value as an int, not the row number, so the enum need not follow the
// table's alphabetical order; -1 means the name is not in the table.
int lookupAttribute(const char* name, qsizetype length)
{
    static const NameIndex<std::size(attributes)> index(attributeNameAt);
    const int found = index.find(std::string_view(name, size_t(length)), attributeNameAt);
    return found >= 0 ? int(attributes[found].second) : -1;
}
