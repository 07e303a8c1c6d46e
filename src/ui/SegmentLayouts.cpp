/*
 * Wraps segments into QTextLayouts on demand and answers questions about visual lines from them.
 * The other lookups go through layout(), so any of them may empty a full cache and end a reference
 * taken earlier. Setting the font or a new width empties the cache, because line breaks depend on
 * both. Positions in the whole text lose the segment's start on the way in and get it back on the
 * way out.
 */
#include "SegmentLayouts.h"

#include <QTextOption>

#include <algorithm>

namespace {

// Layouts kept at most; far more than a screen shows, so scrolling back and forth rarely lays out.
constexpr std::size_t CacheLimit = 2048;

} // namespace

void SegmentLayouts::setFont(const QFont& font)
{
    m_font = font;
    clear();
}

void SegmentLayouts::setWidth(qreal width)
{
    // A zero or negative width becomes 1, so lines always have some room.
    width = std::max<qreal>(width, 1);
    if (width == m_width)
        return;
    m_width = width;
    clear();
}

const QTextLayout& SegmentLayouts::layout(qsizetype segment)
{
    const auto found = m_cache.find(segment);
    if (found != m_cache.end())
        return *found->second;
    // A full cache is dropped whole: with 2048 layouts held, the next new segment leaves just
    // itself in it.
    if (m_cache.size() >= CacheLimit)
        m_cache.clear();

    auto layout = std::make_unique<QTextLayout>(m_segments.content(segment).toString(), m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(m_width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return *m_cache.emplace(segment, std::move(layout)).first->second;
}

VisualLine SegmentLayouts::lineOf(qsizetype position)
{
    const qsizetype segment = m_segments.segmentAt(position);
    // A position inside the line break is pulled back to the end of the content, which is all the
    // layout holds. That content is at most TextSegments::MaxLength long, so the offset fits an
    // int.
    const qsizetype offset = std::min(position, m_segments.contentEnd(segment)) - m_segments.start(segment);
    const QTextLayout& text = layout(segment);
    const QTextLine line = text.lineForTextPosition(int(offset));
    return {segment, line.isValid() ? line.lineNumber() : text.lineCount() - 1};
}

bool SegmentLayouts::next(VisualLine& line)
{
    if (line.line + 1 < lineCount(line.segment)) {
        ++line.line;
        return true;
    }
    if (line.segment + 1 >= m_segments.count())
        return false;
    line = {line.segment + 1, 0};
    return true;
}

bool SegmentLayouts::previous(VisualLine& line)
{
    if (line.line > 0) {
        --line.line;
        return true;
    }
    if (line.segment == 0)
        return false;
    // The last visual line of the segment before, which may have to be laid out to count its
    // lines.
    line = {line.segment - 1, lineCount(line.segment - 1) - 1};
    return true;
}

VisualLine SegmentLayouts::moved(VisualLine line, qsizetype count)
{
    // When next fails it leaves line unchanged, so a count too large ends on the last line.
    for (; count > 0 && next(line); --count) {
    }
    for (; count < 0 && previous(line); ++count) {
    }
    return line;
}

qsizetype SegmentLayouts::positionAt(const VisualLine& line, qreal x)
{
    const QTextLayout& text = layout(line.segment);
    const QTextLine visual = text.lineAt(line.line);
    int offset = visual.xToCursor(x);
    // The end of a wrapped line is the start of the next one; stay on this line.
    const int lineEnd = visual.textStart() + visual.textLength();
    // If a wrapped line covers offsets 10 to 20 and x lies past its end, the offset is 20, which
    // lineOf places on the next line. Stepping back one cursor position, usually to 19, keeps it
    // here. The last line of a segment may keep its end.
    if (offset >= lineEnd && line.line + 1 < text.lineCount())
        offset = text.previousCursorPosition(lineEnd);
    return m_segments.start(line.segment) + offset;
}
