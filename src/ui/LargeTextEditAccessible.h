#pragma once

#include "ui/TextItems.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

class LargeTextEdit;

// What assistive technology sees of a LargeTextEdit, as it sees a QPlainTextEdit: multi-line editable
// text, with the text, caret and selection interfaces and the editing one. Every question reads from
// the segments around the offsets asked about; only a request for the whole text (text from 0 to the
// character count, or the item of no boundary) copies the whole text. The text is not offered as the
// value, which a bridge would copy whole with every look at the box.
//
// Offsets are ints, as the interfaces have them: a text longer than an int can count is read up to
// that length.
class LargeTextEditAccessible : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface
{
public:
    explicit LargeTextEditAccessible(LargeTextEdit* edit);

    // The events the box sends when its text changes and when its caret or selection moves.
    static void reportTextChange(LargeTextEdit* edit, qsizetype position, const QString& removed,
                                 const QString& inserted);
    static void reportCaret(LargeTextEdit* edit, bool selectionChanged);

    // Tests see every event here instead of Qt, which passes events on only while assistive technology
    // listens; an empty function restores Qt.
    using Recorder = std::function<void(QAccessibleEvent* event)>;
    static void setRecorderForTesting(Recorder recorder);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    using QAccessibleWidget::text;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    using Finder = TextRange (TextItems::*)(qsizetype, QAccessible::TextBoundaryType) const;

    LargeTextEdit* edit() const;
    // The position of an offset: -1 is the end of the text and -2 the caret; none when out of range.
    std::optional<qsizetype> positionOf(int offset) const;
    // The position of an offset clamped into the text.
    qsizetype clampedPosition(int offset) const;
    QString item(int offset, QAccessible::TextBoundaryType boundaryType, Finder find, int* startOffset,
                 int* endOffset) const;
};

// A position as the accessibility interfaces count: an int, at most the largest one.
inline int accessibleOffset(qsizetype position)
{
    return int(std::min<qsizetype>(position, std::numeric_limits<int>::max()));
}
