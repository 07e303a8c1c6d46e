#pragma once

#include "ui/TextSegments.h"

#include <QFont>
#include <QTextLayout>

#include <memory>
#include <unordered_map>

// A visual line: one line of a segment's wrapped layout.
struct VisualLine
{
    qsizetype segment = 0;
    int line = 0;
    auto operator<=>(const VisualLine&) const = default;
};

// The wrapped layouts of the segments, made when first asked for and kept while the text, the font
// and the width stay the same. Only the segments on screen and near it are ever laid out, so the cost
// does not grow with the length of the text.
class SegmentLayouts
{
public:
    explicit SegmentLayouts(const TextSegments& segments) : m_segments(segments) {}

    void setFont(const QFont& font);
    void setWidth(qreal width);
    // Forgets every layout; call after the text changed.
    void clear() { m_cache.clear(); }

    // The layout of a segment, its lines stacked from y = 0. The reference stays valid until the next
    // call of layout() or clear().
    const QTextLayout& layout(qsizetype segment);
    int lineCount(qsizetype segment) { return layout(segment).lineCount(); }

    // The visual line of a position, and the neighbours of a visual line (false at either end).
    VisualLine lineOf(qsizetype position);
    bool next(VisualLine& line);
    bool previous(VisualLine& line);
    // Moves line by count visual lines (back when negative), stopping at either end.
    VisualLine moved(VisualLine line, qsizetype count);
    // The visual line, or the end of its text when the line is wrapped, nearest x.
    qsizetype positionAt(const VisualLine& line, qreal x);

private:
    const TextSegments& m_segments;
    QFont m_font;
    qreal m_width = 100;
    std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> m_cache;
};
