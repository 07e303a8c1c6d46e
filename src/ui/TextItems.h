#pragma once

#include "ui/SegmentLayouts.h"
#include "ui/TextSegments.h"

#include <QAccessible>

// A stretch of a text: from start up to, not including, end.
struct TextRange
{
    qsizetype start = 0;
    qsizetype end = 0;
    bool operator==(const TextRange&) const = default;
};

// The items that assistive technology reads a text by, found in the segments of a text box around a
// position, so that reading one costs the same in a short text as in a whole log:
// - characters (a CR LF and a surrogate pair count as one), words and sentences, each found within
//   one segment; the line break that ends a segment is an item of its own;
// - lines: the visual lines of the box's wrapped layout, as the box shows them;
// - paragraphs: the lines of the text;
// - no boundary: the whole text, the one item that is copied whole.
// Neither a line nor a paragraph includes the line break after it.
class TextItems
{
public:
    TextItems(const TextSegments& segments, SegmentLayouts& layouts) : m_segments(segments), m_layouts(layouts) {}

    // The item that holds position; an empty range at the end of the text when no item holds it.
    TextRange at(qsizetype position, QAccessible::TextBoundaryType type) const;
    // The item just before the one at position; an empty range at 0 when there is none.
    TextRange before(qsizetype position, QAccessible::TextBoundaryType type) const;
    // The item just after the one at position; an empty range at the end of the text when there is none.
    TextRange after(qsizetype position, QAccessible::TextBoundaryType type) const;

private:
    TextRange withinSegment(qsizetype position, QAccessible::TextBoundaryType type) const;
    TextRange visualLine(qsizetype position) const;
    TextRange paragraph(qsizetype position) const;

    const TextSegments& m_segments;
    SegmentLayouts& m_layouts;
};
