/*
 * A plain text editor that lays out and paints only what it needs, so that it can hold very long
 * texts. The text lives in m_segments and m_layouts wraps it one segment at a time; the view is
 * placed by m_top, a segment and a line within it, not by a pixel offset. User edits pass through
 * replaceRange, which records them for undo, and then changeText, which undo and redo call
 * directly. After a change the old layouts are cleared first, then the scroll range is worked out,
 * then the caret is shown and reported to accessibility.
 */
#include "LargeTextEdit.h"

#include "ui/AccessibleInterfaces.h"
#include "ui/LargeTextEditAccessible.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

using namespace Qt::StringLiterals;

namespace {

constexpr int Margin = 4; // between the frame and the text
constexpr std::size_t UndoLimit = 100;

// The height is the bottom edge of the last line, so the layout must already have at least one
// line.
qreal heightOf(const QTextLayout& layout)
{
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    return last.y() + last.height();
}

} // namespace

LargeTextEdit::LargeTextEdit(QWidget* parent) : QAbstractScrollArea(parent)
{
    // With the bar always shown, the width for wrapping does not depend on how long the text is. A
    // bar that came and went would force a new layout each time.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    m_layouts.setFont(font());
    relayout();
    installAccessibleInterfaces();
}

// Replaces the whole text and starts afresh: the undo and redo lists are emptied, so this cannot
// be undone, and the caret and view return to the start.
void LargeTextEdit::setPlainText(const QString& text)
{
    // A box not yet shown has told no one its text: a whole log need not travel to a screen reader
    // before the window that holds it opens.
    const bool report = isVisible();
    const QString old = report ? m_segments.text() : QString();
    m_segments.setText(text);
    m_layouts.clear();
    m_undo.clear();
    m_redo.clear();
    m_typing = false;
    m_cursor = m_anchor = 0;
    m_preferredX = -1;
    // Reset before updateScrollRange, which ends by applying m_top to the new text.
    m_top = {};
    updateScrollRange();
    if (report)
        LargeTextEditAccessible::reportTextChange(this, 0, old, text);
    reportCaret();
    Q_EMIT textChanged();
}

// Moves the caret to the nearest place m_segments allows. With keepAnchor the other end of the
// selection stays put and the selection grows or shrinks. It also ends a run of typing, so the
// next typed character begins a new undo step.
void LargeTextEdit::setCursorPosition(qsizetype position, bool keepAnchor)
{
    m_cursor = m_segments.snapped(position);
    if (!keepAnchor)
        m_anchor = m_cursor;
    // A negative value means no column is remembered; the next vertical move takes a new one.
    m_preferredX = -1;
    m_typing = false;
    ensureCursorVisible();
    showCaret();
}

QString LargeTextEdit::selectedText() const
{
    return m_segments.text().mid(selectionStart(), selectionEnd() - selectionStart());
}

QRect LargeTextEdit::cursorRect() const
{
    QRect rect = characterRect(m_cursor);
    if (!rect.isEmpty())
        rect.setWidth(1);
    return rect;
}

// Gives the character's box in viewport coordinates, or an empty rectangle if its line is above
// the view or its segment starts below it.
QRect LargeTextEdit::characterRect(qsizetype position) const
{
    const VisualLine line = m_layouts.lineOf(position);
    const qreal top = lineTop(line);
    if (top < 0)
        return {};
    const qsizetype start = m_segments.start(line.segment);
    const QTextLine visual = m_layouts.layout(line.segment).lineAt(line.line);
    const qsizetype lineEnd = start + visual.textStart() + visual.textLength();
    const qreal x = visual.cursorToX(int(position - start));
    // The last character of a wrapped line is followed by one on the next line, whose x would be
    // measured on the wrong line. Limiting it to lineEnd keeps both edges on this line; where they
    // coincide, the box is still 1 pixel wide.
    const qreal nextX = visual.cursorToX(int(std::min(m_segments.nextCharacter(position), lineEnd) - start));
    return QRectF(Margin + x, top, std::max<qreal>(nextX - x, 1), visual.height()).toAlignedRect();
}

// Puts the caret at the end of the text but does not scroll there, so the user keeps their place.
void LargeTextEdit::selectAll()
{
    m_anchor = 0;
    m_cursor = m_segments.size();
    m_typing = false;
    reportCaret();
    viewport()->update();
}

void LargeTextEdit::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void LargeTextEdit::cut()
{
    // Copied first, because the replacement below clears the selection.
    copy();
    if (hasSelection())
        replaceRange(selectionStart(), selectionEnd(), QString());
}

void LargeTextEdit::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        replaceRange(selectionStart(), selectionEnd(), text);
}

// Takes back the last edit by swapping its two texts. For an edit at 5 that replaced "ab" with
// "xyz", three characters at 5 give way to "ab" and the caret lands at 7. It calls changeText
// because replaceRange would record the step as a new edit and empty the redo list.
void LargeTextEdit::undo()
{
    if (m_undo.empty())
        return;
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    m_typing = false;
    changeText(edit.position, edit.inserted, edit.removed);
    m_redo.push_back(std::move(edit));
}

void LargeTextEdit::redo()
{
    if (m_redo.empty())
        return;
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    m_typing = false;
    changeText(edit.position, edit.removed, edit.inserted);
    m_undo.push_back(std::move(edit));
}

// Replaces the characters from from up to to and records the edit. An empty range with no text
// does nothing, so a delete key with nothing to delete leaves no undo step.
void LargeTextEdit::replaceRange(qsizetype from, qsizetype to, const QString& text, bool typed)
{
    if (from == to && text.isEmpty())
        return;
    // Typing joins the previous step if it carries on exactly where that step's text ended and
    // neither removed anything. With "a" typed at 10, the step ends at 11, so "b" typed at 11
    // makes it "ab" and one undo removes both.
    const bool joins = typed && m_typing && from == to && !m_undo.empty() && m_undo.back().removed.isEmpty() &&
                       m_undo.back().position + m_undo.back().inserted.size() == from;
    if (joins) {
        m_undo.back().inserted += text;
    } else {
        // The removed text is read here, before changeText takes it out. Beyond the limit the
        // oldest step is forgotten.
        m_undo.push_back({from, m_segments.text().mid(from, to - from), text});
        if (m_undo.size() > UndoLimit)
            m_undo.erase(m_undo.begin());
    }
    // The steps that could be redone held positions in the text as it was before this edit.
    m_redo.clear();
    m_typing = typed;
    changeText(from, joins ? QString() : m_undo.back().removed, text);
}

// Makes the change for new edits, undo and redo alike. removed must be the text now at position,
// since its length decides how much is taken out. The caret ends up after the inserted text with
// no selection.
void LargeTextEdit::changeText(qsizetype position, const QString& removed, const QString& insert)
{
    m_segments.replace(position, removed.size(), insert);
    // Layouts made from the old text go before the steps below measure any lines.
    m_layouts.clear();
    LargeTextEditAccessible::reportTextChange(this, position, removed, insert);
    m_cursor = m_anchor = position + insert.size();
    m_preferredX = -1;
    updateScrollRange();
    ensureCursorVisible();
    showCaret();
    Q_EMIT textChanged();
}

void LargeTextEdit::deleteBackwards()
{
    if (hasSelection())
        replaceRange(selectionStart(), selectionEnd(), QString());
    else
        replaceRange(m_segments.previousCharacter(m_cursor), m_cursor, QString());
}

void LargeTextEdit::deleteForwards()
{
    if (hasSelection())
        replaceRange(selectionStart(), selectionEnd(), QString());
    else
        replaceRange(m_cursor, m_segments.nextCharacter(m_cursor), QString());
}

void LargeTextEdit::insertText(const QString& text)
{
    // Marked as typed, which lets it join the step before; paste and the delete functions leave
    // that mark off and stand alone.
    replaceRange(selectionStart(), selectionEnd(), text, true);
}

// Moving and scrolling -------------------------------------------------------------------------

int LargeTextEdit::pageLines() const
{
    // At least 1, so that paging still moves in a very low window. A height of 304 with lines of
    // 20 gives 300 / 20, so 15 lines.
    return std::max(1, (viewport()->height() - Margin) / fontMetrics().lineSpacing());
}

// To be called after the width or the font changes, since both alter the wrapping and with it how
// far the view can scroll.
void LargeTextEdit::relayout()
{
    m_layouts.setWidth(viewport()->width() - 2 * Margin);
    updateScrollRange();
}

void LargeTextEdit::updateScrollRange()
{
    const qsizetype last = m_segments.count() - 1;
    // The furthest the view may scroll puts the last line at the bottom of the page: with 10 lines
    // to a page, the top is 9 lines before the last.
    m_maxTop = m_layouts.moved({last, m_layouts.lineCount(last) - 1}, -(pageLines() - 1));
    // Changing the range can move the bar's value and so call scrollContentsBy, which would jump
    // to the first line of a segment. The flag makes it ignore changes made from here.
    m_settingScrollBar = true;
    verticalScrollBar()->setRange(0, int(m_maxTop.segment));
    verticalScrollBar()->setPageStep(pageLines());
    m_settingScrollBar = false;
    setTop(m_top);
}

// Moves the view to a line, brought within the text and no further than m_maxTop. The segment is
// limited first, because the number of lines to limit by is that segment's.
void LargeTextEdit::setTop(VisualLine top)
{
    top.segment = std::clamp<qsizetype>(top.segment, 0, m_segments.count() - 1);
    top.line = std::clamp(top.line, 0, m_layouts.lineCount(top.segment) - 1);
    m_top = std::min(top, m_maxTop);
    m_settingScrollBar = true;
    // The bar counts segments, not lines, so it stands still while the view moves within one long
    // wrapped segment.
    verticalScrollBar()->setValue(int(m_top.segment));
    m_settingScrollBar = false;
    viewport()->update();
}

// Runs when the user moves the bar; the view then starts at the first line of the chosen segment.
void LargeTextEdit::scrollContentsBy(int, int)
{
    if (!m_settingScrollBar)
        setTop({verticalScrollBar()->value(), 0});
}

void LargeTextEdit::scrollLines(qsizetype count)
{
    setTop(m_layouts.moved(m_top, count));
}

void LargeTextEdit::ensureVisible(qsizetype position)
{
    const VisualLine line = m_layouts.lineOf(position);
    // A line above the view becomes the top line.
    if (line < m_top) {
        setTop(line);
        return;
    }
    // Walks down from the top because the number of lines between two places depends on the
    // wrapping. It takes at most a page of steps, however long the text is.
    VisualLine shown = m_top;
    for (int i = 0; i < pageLines(); ++i) {
        if (shown == line || !m_layouts.next(shown))
            return;
    }
    if (shown != line)
        setTop(m_layouts.moved(line, -(pageLines() - 1)));
}

// Gives a line's y in the viewport, or -1 if it lies above the top line or in a segment that
// starts below the view. Lines from the top one on give Margin or more, so a negative result is
// never a real place.
qreal LargeTextEdit::lineTop(const VisualLine& line) const
{
    if (line < m_top)
        return -1;
    qreal y = Margin - m_layouts.layout(m_top.segment).lineAt(m_top.line).y();
    for (qsizetype segment = m_top.segment; y < viewport()->height(); ++segment) {
        if (segment == line.segment)
            return y + m_layouts.layout(segment).lineAt(line.line).y();
        y += heightOf(m_layouts.layout(segment));
    }
    return -1;
}

qreal LargeTextEdit::cursorX() const
{
    const VisualLine line = m_layouts.lineOf(m_cursor);
    const qsizetype offset = m_cursor - m_segments.start(line.segment);
    return m_layouts.layout(line.segment).lineAt(line.line).cursorToX(int(offset));
}

// Finds the text position nearest a point in the viewport. The height is limited to what is on
// view, and a point below the end of the text falls in the last segment.
qsizetype LargeTextEdit::positionAt(QPointF point) const
{
    const qreal pointY = std::clamp<qreal>(point.y(), 0, viewport()->height() - 1);
    qreal y = Margin - m_layouts.layout(m_top.segment).lineAt(m_top.line).y();
    for (qsizetype segment = m_top.segment;; ++segment) {
        const QTextLayout& layout = m_layouts.layout(segment);
        if (pointY >= y + heightOf(layout) && segment + 1 < m_segments.count()) {
            y += heightOf(layout);
            continue;
        }
        int line = layout.lineCount() - 1;
        for (int i = 0; i < layout.lineCount(); ++i) {
            if (pointY < y + layout.lineAt(i).y() + layout.lineAt(i).height()) {
                line = i;
                break;
            }
        }
        // In the strip of margin above the text, the search finds the hidden line just before the
        // top one, so the result is held to the top line at least.
        if (segment == m_top.segment)
            line = std::max(line, m_top.line);
        return m_layouts.positionAt({segment, line}, point.x() - Margin);
    }
}

// Moves one character or word from a position, crossing into the neighbouring segment where a
// layout ends, since each QTextLayout knows only its own segment. At either end of the text it
// returns the position unchanged.
qsizetype LargeTextEdit::acrossSegments(qsizetype position, bool forward, QTextLayout::CursorMode mode)
{
    const qsizetype segment = m_segments.segmentAt(position);
    const qsizetype start = m_segments.start(segment);
    const qsizetype length = m_segments.contentEnd(segment) - start;
    // A position within the line break counts as the end of the segment's content.
    const int offset = int(std::min(position - start, length));
    if (forward) {
        if (offset < length)
            return start + m_layouts.layout(segment).nextCursorPosition(offset, mode);
        return segment + 1 < m_segments.count() ? m_segments.start(segment + 1) : position;
    }
    if (offset > 0)
        return start + m_layouts.layout(segment).previousCursorPosition(offset, mode);
    if (segment == 0)
        return position;
    const qsizetype before = segment - 1;
    const qsizetype beforeStart = m_segments.start(before);
    const qsizetype beforeEnd = m_segments.contentEnd(before);
    if (beforeEnd < start)
        return beforeEnd; // a line break lies between the two
    // The two segments touch, so the end of one is the same place as the start of the next, and a
    // real step back has to go into the earlier one.
    return beforeStart + m_layouts.layout(before).previousCursorPosition(int(beforeEnd - beforeStart), mode);
}

// Works out where a motion leads without moving the caret. Vertical motions do have side effects:
// they may remember the column, and a page motion scrolls the view.
qsizetype LargeTextEdit::target(Motion motion)
{
    switch (motion) {
    case Motion::PreviousChar:
    case Motion::NextChar:
        return acrossSegments(m_cursor, motion == Motion::NextChar, QTextLayout::SkipCharacters);
    case Motion::PreviousWord:
    case Motion::NextWord:
        return acrossSegments(m_cursor, motion == Motion::NextWord, QTextLayout::SkipWords);
    case Motion::LineStart:
    case Motion::LineEnd: {
        const VisualLine line = m_layouts.lineOf(m_cursor);
        const QTextLayout& layout = m_layouts.layout(line.segment);
        const QTextLine visual = layout.lineAt(line.line);
        int offset = visual.textStart();
        if (motion == Motion::LineEnd) {
            offset += visual.textLength();
            if (line.line + 1 < layout.lineCount())
                offset = layout.previousCursorPosition(offset); // the end of a wrapped line starts the next
        }
        return m_segments.start(line.segment) + offset;
    }
    case Motion::Up:
    case Motion::Down:
    case Motion::PageUp:
    case Motion::PageDown: {
        // The column is taken at the first vertical move and kept for those that follow, so
        // passing through a short line does not pull the caret left for good.
        if (m_preferredX < 0)
            m_preferredX = cursorX();
        const bool up = motion == Motion::Up || motion == Motion::PageUp;
        const bool page = motion == Motion::PageUp || motion == Motion::PageDown;
        const qsizetype lines = (page ? pageLines() : 1) * (up ? -1 : 1);
        const VisualLine from = m_layouts.lineOf(m_cursor);
        const VisualLine to = m_layouts.moved(from, lines);
        // Nowhere to go, as on the first or last line, so neither the caret nor the view moves.
        if (to == from)
            return m_cursor;
        // The view moves by as many lines as the caret, which keeps the caret at about the same
        // height on the page.
        if (page)
            scrollLines(lines);
        return m_layouts.positionAt(to, m_preferredX);
    }
    case Motion::DocumentStart:
        return 0;
    case Motion::DocumentEnd:
        return m_segments.size();
    }
    return m_cursor;
}

void LargeTextEdit::moveCursor(Motion motion, bool keepAnchor)
{
    const bool vertical =
        motion == Motion::Up || motion == Motion::Down || motion == Motion::PageUp || motion == Motion::PageDown;
    // Without keepAnchor, a step left or right drops the selection and goes to its edge instead of
    // moving one character: with 3 to 8 selected, left gives 3 and right gives 8.
    if (!keepAnchor && hasSelection() && (motion == Motion::PreviousChar || motion == Motion::NextChar))
        m_cursor = motion == Motion::PreviousChar ? selectionStart() : selectionEnd();
    else
        m_cursor = target(motion);
    if (!keepAnchor)
        m_anchor = m_cursor;
    if (!vertical)
        m_preferredX = -1;
    m_typing = false;
    ensureCursorVisible();
    showCaret();
}

// Restarts the blinking with the caret on, so it is visible right after each move. The flash time
// covers both on and off, so 1000 ms means a change every 500; below 2 the half would be 0, so the
// timer stops and the caret stays lit.
void LargeTextEdit::showCaret()
{
    m_caretOn = hasFocus();
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flashTime >= 2)
        m_caretTimer.start(flashTime / 2, this);
    else
        m_caretTimer.stop();
    reportCaret();
    viewport()->update();
}

// Tells accessibility about the caret only if something changed since the last report. The two
// ends are compared in order, so swapping anchor and caret leaves the selection the same but still
// reports the caret. A plain move from 4 to 5 alters both ends, yet with no selection before or
// after it is passed on as a caret move alone.
void LargeTextEdit::reportCaret()
{
    const bool selectionMoved = std::minmax(m_anchor, m_cursor) != std::minmax(m_reportedAnchor, m_reportedCursor);
    if (!selectionMoved && m_cursor == m_reportedCursor)
        return;
    const bool hadSelection = m_reportedAnchor != m_reportedCursor;
    m_reportedCursor = m_cursor;
    m_reportedAnchor = m_anchor;
    LargeTextEditAccessible::reportCaret(this, selectionMoved && (hadSelection || hasSelection()));
}

// Painting and resizing ------------------------------------------------------------------------

void LargeTextEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const QRectF area = viewport()->rect();
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    const qsizetype cursorSegment = m_segments.segmentAt(m_cursor);

    qreal y = Margin - m_layouts.layout(m_top.segment).lineAt(m_top.line).y();
    for (qsizetype segment = m_top.segment; segment < m_segments.count() && y < area.height(); ++segment) {
        const qsizetype start = m_segments.start(segment);
        const qsizetype end = m_segments.contentEnd(segment);
        QList<QTextLayout::FormatRange> selections;
        // The selection is cut to this segment and made relative to its start: for a segment from
        // 100 to 150 and a selection from 120 to 300, the format starts at 20 and is 30 long.
        const qsizetype from = std::max(selectionStart(), start);
        const qsizetype to = std::min(selectionEnd(), end);
        if (from < to)
            selections.append({int(from - start), int(to - from), selected});
        const QTextLayout& layout = m_layouts.layout(segment);
        const QPointF origin(Margin, y);
        layout.draw(&painter, origin, selections, area);
        // A caret within the line break is drawn at the end of the content, since the layout has
        // no place beyond it.
        if (m_caretOn && segment == cursorSegment)
            layout.drawCursor(&painter, origin, int(std::min(m_cursor, end) - start));
        y += heightOf(layout);
    }
}

void LargeTextEdit::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void LargeTextEdit::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The layouts hold their own copy of the font setting, so it is passed on before the lines
        // are measured again.
        m_layouts.setFont(font());
        relayout();
    }
}
