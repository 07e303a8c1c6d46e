/*
 * Turns input events into cursor moves, scrolling and edits, leaving the work on the text to the
 * box's editing functions. A key is tried first as a command, then as a cursor move, then as
 * Backspace or Enter, and last as printable text. The mouse handlers set the cursor and anchor
 * directly and then call showCaret, so they must themselves reset the state that belongs to the
 * old position, such as the typing flag. The wheel scrolls without moving the cursor.
 */
#include "LargeTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>

// How the box answers keys, the mouse, input methods and its context menu.

using namespace Qt::StringLiterals;

namespace {

// Decides how far a double click reaches: "foo_bar2" is one word, while "foo-bar" is two.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool isPrintable(const QString& text)
{
    if (text.isEmpty())
        return false;
    // A character beyond U+FFFF arrives as two surrogates, and half of one does not count as
    // printable. U+1F600, for example, comes as D83D DE00 and is joined before the test. Only the
    // first character of the text is judged.
    const char32_t first = text.size() > 1 && QChar::isSurrogate(text[0].unicode())
                               ? QChar::surrogateToUcs4(text[0], text[1])
                               : text[0].unicode();
    return QChar::isPrint(first);
}

} // namespace

void LargeTextEdit::keyPressEvent(QKeyEvent* event)
{
    struct Action
    {
        QKeySequence::StandardKey key;
        void (LargeTextEdit::*slot)();
    };
    // Matching standard keys instead of fixed key codes lets the platform decide the shortcuts.
    // The table is static, so it is built on the first key press only.
    static const Action actions[] = {
        {QKeySequence::SelectAll, &LargeTextEdit::selectAll},
        {QKeySequence::Copy, &LargeTextEdit::copy},
        {QKeySequence::Cut, &LargeTextEdit::cut},
        {QKeySequence::Paste, &LargeTextEdit::paste},
        {QKeySequence::Undo, &LargeTextEdit::undo},
        {QKeySequence::Redo, &LargeTextEdit::redo},
        {QKeySequence::Delete, &LargeTextEdit::deleteForwards},
    };
    struct Move
    {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        Motion motion;
    };
    static const Move moves[] = {
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Motion::PreviousChar},
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Motion::NextChar},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Motion::PreviousWord},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Motion::NextWord},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Motion::LineStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Motion::LineEnd},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Motion::Up},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Motion::Down},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Motion::PageUp},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Motion::PageDown},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Motion::DocumentStart},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Motion::DocumentEnd},
    };
    for (const Action& action : actions) {
        if (event->matches(action.key)) {
            (this->*action.slot)();
            return;
        }
    }
    for (const Move& move : moves) {
        if (event->matches(move.move) || event->matches(move.select)) {
            // Both forms of a move share one row; whether the selecting form matched becomes
            // keepAnchor, which extends the selection instead of dropping it.
            moveCursor(move.motion, event->matches(move.select));
            return;
        }
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        deleteBackwards();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With nothing selected the range is empty and the line break is simply inserted. As typed
        // is left out, the break does not join the typing before it in one undo step.
        replaceRange(selectionStart(), selectionEnd(), u"\r\n"_s);
        return;
    default:
        break;
    }
    // Reached only by keys that are neither commands nor moves. Control characters, such as the
    // U+001B of Escape, fail the test.
    if (isPrintable(event->text())) {
        insertText(event->text());
        return;
    }
    // Ignoring the event lets the parent widget have a key that the box has no use for.
    event->ignore();
}

void LargeTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Committed text takes the same path as typed characters. An event that commits nothing leaves
    // the text unchanged.
    if (!event->commitString().isEmpty())
        insertText(event->commitString());
    event->accept();
}

// The input method is shown only the segment that holds the cursor, not the whole text, so
// positions are counted from that segment's start. With a segment starting at 100, a cursor at 112
// is reported as 12.
QVariant LargeTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImCursorPosition:
        return int(m_cursor - m_segments.start(m_segments.segmentAt(m_cursor)));
    // The anchor may lie in another segment, so it is clamped to this one's content. With a
    // segment starting at 100 and 40 characters long, an anchor at 90 becomes 0 and one at 200
    // becomes 40.
    case Qt::ImAnchorPosition:
        return int(std::clamp(m_anchor - m_segments.start(m_segments.segmentAt(m_cursor)), qsizetype(0),
                              m_segments.content(m_segments.segmentAt(m_cursor)).size()));
    case Qt::ImSurroundingText:
        return m_segments.content(m_segments.segmentAt(m_cursor)).toString();
    case Qt::ImCurrentSelection:
        return selectedText();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void LargeTextEdit::mousePressEvent(QMouseEvent* event)
{
    // Other buttons leave cursor and anchor alone, so a right click keeps the selection that the
    // context menu's commands act on.
    if (event->button() != Qt::LeftButton)
        return;
    m_cursor = positionAt(event->position());
    // With Shift held the anchor stays, so the click extends the selection to the clicked
    // position.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    // Drops the column remembered for moving up and down, so that the next such move starts from
    // the clicked place. Clearing the typing flag makes later typing a new undo step.
    m_preferredX = -1;
    m_typing = false;
    showCaret();
}

void LargeTextEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Dragging above or below the viewport scrolls one line per move event. This comes before
    // positionAt, so that the position is looked up in the scrolled view. The anchor is not
    // touched, which is what makes the drag select.
    if (event->position().y() < 0)
        scrollLines(-1);
    else if (event->position().y() >= viewport()->height())
        scrollLines(1);
    m_cursor = positionAt(event->position());
    showCaret();
}

void LargeTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

void LargeTextEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype position = positionAt(event->position());
    const QString& text = m_segments.text();
    qsizetype from = position;
    qsizetype to = position;
    // Widens in both directions from the clicked position. In "foo bar" a click at 5 selects 4 to
    // 7; where neither neighbour is a word character, both loops stop at once and the selection is
    // empty.
    while (from > 0 && isWordCharacter(text[from - 1]))
        --from;
    while (to < text.size() && isWordCharacter(text[to]))
        ++to;
    m_anchor = from;
    m_cursor = to;
    m_typing = false;
    showCaret();
}

void LargeTextEdit::wheelEvent(QWheelEvent* event)
{
    // Fine-grained wheels and touchpads send fractions of a step, which add up here until they
    // make a whole one. With 120 to a step, three events of 50 give 150: one step, and 30 carried
    // over. Division rounds towards zero, so scrolling the other way works alike.
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRemainder -= steps * QWheelEvent::DefaultDeltasPerStep;
    // A positive delta means the wheel was turned away from the user, which moves the view up,
    // hence the minus sign. At three lines per step, one step becomes scrollLines(-3).
    if (steps != 0)
        scrollLines(-qsizetype(steps) * QApplication::wheelScrollLines());
    event->accept();
}

void LargeTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Whether a command is enabled is settled once, as the menu is built. The menu is a local,
    // which works because exec returns only after it has closed.
    const auto add = [&](const QString& text, void (LargeTextEdit::*slot)(), bool enabled) {
        QAction* action = menu.addAction(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    add(tr("&Undo"), &LargeTextEdit::undo, !m_undo.empty());
    add(tr("&Redo"), &LargeTextEdit::redo, !m_redo.empty());
    menu.addSeparator();
    add(tr("Cu&t"), &LargeTextEdit::cut, hasSelection());
    add(tr("&Copy"), &LargeTextEdit::copy, hasSelection());
    add(tr("&Paste"), &LargeTextEdit::paste, !QGuiApplication::clipboard()->text().isEmpty());
    // Deleting forwards serves as the Delete command because the entry is enabled only while there
    // is a selection.
    add(tr("Delete"), &LargeTextEdit::deleteForwards, hasSelection());
    menu.addSeparator();
    add(tr("Select All"), &LargeTextEdit::selectAll, m_segments.size() > 0);
    menu.exec(event->globalPos());
}

void LargeTextEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    showCaret();
}

void LargeTextEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    showCaret();
}

void LargeTextEdit::timerEvent(QTimerEvent* event)
{
    // Timers other than the caret's are left to the base class. The caret's own tick flips the
    // flag and asks for a repaint, which makes the caret blink.
    if (event->timerId() != m_caretTimer.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_caretOn = !m_caretOn;
    viewport()->update();
}
