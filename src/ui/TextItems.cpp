/*
 * Finds the item around a position: characters, words and sentences with a boundary finder run on
 * one segment, lines from the wrapped layouts, paragraphs by joining the segments of one line.
 * Positions count from the start of the whole text, so a segment's start is taken off before a
 * search in it and added to the result. The before and after lookups do no searching themselves:
 * they pick a position in the neighbouring item and call at() again. Line lookups may lay out a
 * segment and so change the shared SegmentLayouts, although the methods are const.
 */
#include "TextItems.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// The item of a kind that holds offset in content (offset < content.size()).
TextRange boundedItem(QStringView content, qsizetype offset, QTextBoundaryFinder::BoundaryType kind)
{
    // In "one, two" the word items are 0-3, 3-5 and 5-8. The finder also stops at 4, between the
    // comma and the blank, but no word starts or ends there, so that stop is passed over.
    QTextBoundaryFinder finder(kind, content);
    // Between two words, everything up to the next word is one item, however the finder cuts it.
    const auto counts = [&] {
        return kind != QTextBoundaryFinder::Word ||
               (finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem));
    };
    finder.setPosition(offset);
    qsizetype start = offset;
    // An offset on a boundary that counts is the start already. Otherwise the search goes back to
    // the nearest one that counts, or to 0 when there is none.
    if (!finder.isAtBoundary() || !counts()) {
        start = 0;
        for (qsizetype p = finder.toPreviousBoundary(); p > 0; p = finder.toPreviousBoundary()) {
            if (counts()) {
                start = p;
                break;
            }
        }
    }
    // The search backwards moved the finder, so it has to be put back before searching forwards.
    finder.setPosition(offset);
    qsizetype end = content.size();
    for (qsizetype p = finder.toNextBoundary(); p >= 0 && p < content.size(); p = finder.toNextBoundary()) {
        if (counts()) {
            end = p;
            break;
        }
    }
    return {start, end};
}

} // namespace

TextRange TextItems::at(qsizetype position, QAccessible::TextBoundaryType type) const
{
    position = std::clamp<qsizetype>(position, 0, m_segments.size());
    switch (type) {
    case QAccessible::CharBoundary:
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        return withinSegment(position, type);
    case QAccessible::LineBoundary:
        return visualLine(position);
    case QAccessible::ParagraphBoundary:
        return paragraph(position);
    case QAccessible::NoBoundary:
        break;
    }
    return {0, m_segments.size()};
}

TextRange TextItems::before(qsizetype position, QAccessible::TextBoundaryType type) const
{
    const TextRange item = at(position, type);
    // The position just before an item lies in the item before it. For lines and paragraphs it may
    // be a line break, which segmentAt gives to the segment it ends.
    return item.start == 0 ? TextRange{} : at(item.start - 1, type);
}

TextRange TextItems::after(qsizetype position, QAccessible::TextBoundaryType type) const
{
    const qsizetype size = m_segments.size();
    const TextRange item = at(position, type);
    qsizetype next = item.end;
    if (type == QAccessible::NoBoundary)
        return {size, size};
    if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
        // The next line starts after the line break, and the last line has none after it.
        const qsizetype segment = m_segments.segmentAt(item.end);
        // In "ab\r\ncd" the line at 0 ends at 2, the end of its segment's content, so the next one
        // starts at 4. A line that ends at a wrap or a cut has no break to skip, and the next
        // starts right at its end.
        if (item.end == m_segments.contentEnd(segment)) {
            if (segment + 1 == m_segments.count())
                return {size, size};
            next = m_segments.start(segment + 1);
        }
    }
    return at(next, type);
}

TextRange TextItems::withinSegment(qsizetype position, QAccessible::TextBoundaryType type) const
{
    const qsizetype segment = m_segments.segmentAt(position);
    const qsizetype start = m_segments.start(segment);
    const qsizetype contentEnd = m_segments.contentEnd(segment);
    // In "ab\r\ncd" positions 2 and 3 both give the range 2 to 4, the whole line break.
    if (position >= contentEnd) {
        // The line break after the segment, or nothing at the end of the text.
        const qsizetype next = segment + 1 < m_segments.count() ? m_segments.start(segment + 1) : contentEnd;
        return {contentEnd, next};
    }
    const QTextBoundaryFinder::BoundaryType kind = type == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
                                                   : type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                                       : QTextBoundaryFinder::Sentence;
    const TextRange item = boundedItem(m_segments.content(segment), position - start, kind);
    return {start + item.start, start + item.end};
}

TextRange TextItems::visualLine(qsizetype position) const
{
    const VisualLine line = m_layouts.lineOf(position);
    // The QTextLine refers to the cached layout, so it must be used before another layout is asked
    // for.
    const QTextLine visual = m_layouts.layout(line.segment).lineAt(line.line);
    const qsizetype start = m_segments.start(line.segment) + visual.textStart();
    return {start, start + visual.textLength()};
}

TextRange TextItems::paragraph(qsizetype position) const
{
    qsizetype first = m_segments.segmentAt(position);
    // Ends at segment 0 at the latest, since position 0 always starts a line. A line of 10000
    // characters without blanks has segments at 0, 4096 and 8192; from position 5000 this goes
    // back to the first, and the loop below goes on to the third.
    while (!m_segments.startsLine(m_segments.start(first)))
        --first;
    qsizetype last = m_segments.segmentAt(position);
    while (last + 1 < m_segments.count() && !m_segments.startsLine(m_segments.start(last + 1)))
        ++last;
    return {m_segments.start(first), m_segments.contentEnd(last)};
}
