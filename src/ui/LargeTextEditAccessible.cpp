/*
 * Translates between the offsets of Qt's accessibility interfaces and the box's own positions,
 * holding no text or selection of its own. Questions come in as int offsets, are clamped or
 * checked against the segments, and are answered from the box's current state. Requests to move
 * the caret, select or edit go back through the box's own setCursorPosition and replaceRange. In
 * the other direction, the two static report functions build events from the box's state and pass
 * them through one sender, which a test can divert.
 */
#include "LargeTextEditAccessible.h"

#include "ui/LargeTextEdit.h"

#include <algorithm>

namespace {

// A function-local static is built on first use, so it does not depend on the order in which files
// are initialised. It is returned by reference because setRecorderForTesting assigns through it.
LargeTextEditAccessible::Recorder& recorder()
{
    static LargeTextEditAccessible::Recorder instance;
    return instance;
}

// The events are locals of the report functions, so a recorder must read what it needs during the
// call and not keep the pointer.
void send(QAccessibleEvent* event)
{
    if (recorder())
        recorder()(event);
    else
        QAccessible::updateAccessibility(event);
}

} // namespace

LargeTextEditAccessible::LargeTextEditAccessible(LargeTextEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
}

LargeTextEdit* LargeTextEditAccessible::edit() const
{
    // The static cast holds because the constructor accepts nothing but a LargeTextEdit.
    return static_cast<LargeTextEdit*>(widget());
}

void LargeTextEditAccessible::reportTextChange(LargeTextEdit* edit, qsizetype position, const QString& removed,
                                               const QString& inserted)
{
    const int at = accessibleOffset(position);
    if (removed.isEmpty() && inserted.isEmpty())
        return;
    // The kind of event follows from which side is empty. Putting "xyz" in place of "ab" at 5
    // sends one update event at 5 with both strings, not a removal followed by an insertion.
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(edit, at, inserted);
        send(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(edit, at, removed);
        send(&event);
    } else {
        QAccessibleTextUpdateEvent event(edit, at, removed, inserted);
        send(&event);
    }
}

void LargeTextEditAccessible::reportCaret(LargeTextEdit* edit, bool selectionChanged)
{
    const int cursor = accessibleOffset(edit->m_cursor);
    if (selectionChanged) {
        QAccessibleTextSelectionEvent event(edit, accessibleOffset(edit->selectionStart()),
                                            accessibleOffset(edit->selectionEnd()));
        // The event's constructor takes the end of the selection as the caret. A selection made
        // backwards from 8 to 3 has start 3 and end 8 but its caret at 3, so the caret is set
        // explicitly.
        event.setCursorPosition(cursor);
        send(&event);
    } else {
        QAccessibleTextCursorEvent event(edit, cursor);
        send(&event);
    }
}

void LargeTextEditAccessible::setRecorderForTesting(Recorder newRecorder)
{
    recorder() = std::move(newRecorder);
}

// The caller gets a bare void pointer and treats it as the interface it asked for. With several
// base classes their addresses differ within the object, so each cast must name that interface
// before the pointer loses its type.
void* LargeTextEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LargeTextEditAccessible::state() const
{
    // Starts from the widget's own state, so that what the base class reports, such as focus, is
    // kept.
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

std::optional<qsizetype> LargeTextEditAccessible::positionOf(int offset) const
{
    if (offset == -1)
        return edit()->m_segments.size();
    if (offset == -2)
        return edit()->m_cursor;
    // An offset equal to the size is accepted, since the caret can stand after the last character:
    // in a text of 10, offset 10 is valid and 11 is not.
    if (offset < 0 || offset > edit()->m_segments.size())
        return std::nullopt;
    return offset;
}

// Unlike positionOf, this gives -1 and -2 no special meaning. In a text of 10, -2 becomes 0 and 25
// becomes 10.
qsizetype LargeTextEditAccessible::clampedPosition(int offset) const
{
    return std::clamp<qsizetype>(offset, 0, edit()->m_segments.size());
}

// Start and end come out in text order whichever way the selection was made. Without a selection,
// or for an index other than 0, both are 0.
void LargeTextEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0 && edit()->hasSelection()) {
        *startOffset = accessibleOffset(edit()->selectionStart());
        *endOffset = accessibleOffset(edit()->selectionEnd());
    }
}

int LargeTextEditAccessible::selectionCount() const
{
    return edit()->hasSelection() ? 1 : 0;
}

// The box holds a single selection, so adding one replaces the current one.
void LargeTextEditAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void LargeTextEditAccessible::removeSelection(int selectionIndex)
{
    // Moving the cursor to where it already is, without keeping the anchor, collapses the
    // selection and leaves the caret in place.
    if (selectionIndex == 0)
        edit()->setCursorPosition(edit()->m_cursor);
}

void LargeTextEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // The first call brings caret and anchor to the start, the second moves the caret alone. The
    // order of the arguments therefore sets the direction: 8 and 3 select the same text as 3 and
    // 8, but leave the caret at 3.
    edit()->setCursorPosition(clampedPosition(startOffset));
    edit()->setCursorPosition(clampedPosition(endOffset), true);
}

int LargeTextEditAccessible::cursorPosition() const
{
    return accessibleOffset(edit()->m_cursor);
}

void LargeTextEditAccessible::setCursorPosition(int position)
{
    edit()->setCursorPosition(clampedPosition(position));
}

QString LargeTextEditAccessible::text(int startOffset, int endOffset) const
{
    const qsizetype start = clampedPosition(startOffset);
    // An end of -1 stands for the end of the text and has to be tested before clamping, which
    // would make it 0. A start at or after the end yields an empty string; the two are not
    // swapped.
    const qsizetype end = endOffset == -1 ? edit()->m_segments.size() : clampedPosition(endOffset);
    return start < end ? edit()->m_segments.text().mid(start, end - start) : QString();
}

// Shared by the three text queries below, which differ only in the TextItems member function they
// pass as find.
QString LargeTextEditAccessible::item(int offset, QAccessible::TextBoundaryType boundaryType, Finder find,
                                      int* startOffset, int* endOffset) const
{
    const std::optional<qsizetype> position = positionOf(offset);
    // An offset outside the text is answered with -1 for both ends and an empty string.
    if (!position) {
        *startOffset = *endOffset = -1;
        return {};
    }
    const TextItems items(edit()->m_segments, edit()->m_layouts);
    const TextRange range = (items.*find)(*position, boundaryType);
    *startOffset = accessibleOffset(range.start);
    *endOffset = accessibleOffset(range.end);
    // Reads back through the offsets just reported, so the string and the range agree even where
    // accessibleOffset has capped them.
    return text(*startOffset, *endOffset);
}

QString LargeTextEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                  int* startOffset, int* endOffset) const
{
    return item(offset, boundaryType, &TextItems::before, startOffset, endOffset);
}

QString LargeTextEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                 int* startOffset, int* endOffset) const
{
    return item(offset, boundaryType, &TextItems::after, startOffset, endOffset);
}

QString LargeTextEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                              int* endOffset) const
{
    return item(offset, boundaryType, &TextItems::at, startOffset, endOffset);
}

int LargeTextEditAccessible::characterCount() const
{
    return accessibleOffset(edit()->m_segments.size());
}

QRect LargeTextEditAccessible::characterRect(int offset) const
{
    const QRect rect = edit()->characterRect(clampedPosition(offset));
    // A character that is off screen must stay an empty rectangle and not be given a place on the
    // screen.
    if (rect.isEmpty())
        return {};
    return QRect(edit()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int LargeTextEditAccessible::offsetAtPoint(const QPoint& point) const
{
    // The point arrives in screen coordinates, while positionAt works in those of the viewport. A
    // point outside the viewport, such as one over the scroll bar, gives -1.
    const QPoint local = edit()->viewport()->mapFromGlobal(point);
    if (!edit()->viewport()->rect().contains(local))
        return -1;
    return accessibleOffset(edit()->positionAt(local));
}

void LargeTextEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The end first, so that the start is shown whether or not the whole stretch fits.
    edit()->ensureVisible(clampedPosition(endIndex));
    edit()->ensureVisible(clampedPosition(startIndex));
}

QString LargeTextEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One font and one colour throughout: no attributes to tell.
    *startOffset = *endOffset = offset;
    return {};
}

void LargeTextEditAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void LargeTextEditAccessible::insertText(int offset, const QString& text)
{
    // An empty range at the offset makes the replacement a pure insertion; an offset past the end
    // is clamped, so the text is appended.
    replaceText(offset, offset, text);
}

void LargeTextEditAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    const qsizetype start = clampedPosition(startOffset);
    const qsizetype end = clampedPosition(endOffset);
    // Offsets given in reverse are put in order, so 9 and 4 replace the text from 4 to 9. The
    // typed argument keeps its default of false, so the change does not join the user's typing in
    // one undo step.
    edit()->replaceRange(std::min(start, end), std::max(start, end), text);
}
