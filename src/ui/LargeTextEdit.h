#pragma once

#include "ui/SegmentLayouts.h"
#include "ui/TextSegments.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

#include <vector>

// A multi-line plain-text box for texts of any size, such as a crawl's whole log: it wraps at its
// width, has a vertical scroll bar only and lets the user edit the text. Opening a text costs one
// pass over it; only what is on screen is laid out. The vertical scroll bar moves by segments (lines,
// and pieces of very long lines), the wheel and the keys by visual lines.
//
// Keys: arrows, Home, End, Page Up, Page Down and their Ctrl and Shift forms, Backspace, Delete,
// Enter (a CR LF), the platform's Select All, Cut, Copy, Paste, Undo and Redo; mouse selection and a
// context menu with the same commands.
//
// Assistive technology reads and edits the text through LargeTextEditAccessible, which reads from the
// segments on demand; the box reports its caret, selection and text changes to it.
class LargeTextEdit : public QAbstractScrollArea
{
    Q_OBJECT
    friend class LargeTextEditAccessible;

public:
    explicit LargeTextEdit(QWidget* parent = nullptr);

    void setPlainText(const QString& text);
    QString toPlainText() const { return m_segments.text(); }

    qsizetype cursorPosition() const { return m_cursor; }
    // Moves the cursor; keepAnchor extends the selection to it.
    void setCursorPosition(qsizetype position, bool keepAnchor = false);
    QString selectedText() const;
    // The cursor's rectangle in viewport coordinates; empty when it is not on screen.
    QRect cursorRect() const;

public Q_SLOTS:
    void selectAll();
    void copy();
    void cut();
    void paste();
    void undo();
    void redo();

Q_SIGNALS:
    void textChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    enum class Motion
    {
        PreviousChar,
        NextChar,
        PreviousWord,
        NextWord,
        LineStart,
        LineEnd,
        Up,
        Down,
        PageUp,
        PageDown,
        DocumentStart,
        DocumentEnd
    };
    struct Edit
    {
        qsizetype position;
        QString removed;
        QString inserted;
    };

    bool hasSelection() const { return m_cursor != m_anchor; }
    qsizetype selectionStart() const { return std::min(m_cursor, m_anchor); }
    qsizetype selectionEnd() const { return std::max(m_cursor, m_anchor); }

    qsizetype target(Motion motion);
    qsizetype acrossSegments(qsizetype position, bool forward, QTextLayout::CursorMode mode);
    void moveCursor(Motion motion, bool keepAnchor);
    void insertText(const QString& text);
    // typed: text the user typed, which joins the previous typing in one undo step.
    void replaceRange(qsizetype from, qsizetype to, const QString& text, bool typed = false);
    // Replaces removed, the text at position, with insert and puts the cursor after it.
    void changeText(qsizetype position, const QString& removed, const QString& insert);
    void deleteBackwards();
    void deleteForwards();

    int pageLines() const;
    void relayout();
    void updateScrollRange();
    void scrollLines(qsizetype count);
    void setTop(VisualLine top);
    void ensureVisible(qsizetype position);
    void ensureCursorVisible() { ensureVisible(m_cursor); }
    qsizetype positionAt(QPointF point) const;
    // The y of a visual line in the viewport, or a negative value when it is not on screen.
    qreal lineTop(const VisualLine& line) const;
    // The rectangle of the character at position in viewport coordinates; empty when it is not on screen.
    QRect characterRect(qsizetype position) const;
    qreal cursorX() const;
    void showCaret();
    // Tells assistive technology of a caret or selection that moved since it was last told.
    void reportCaret();

    TextSegments m_segments;
    mutable SegmentLayouts m_layouts{m_segments}; // a cache: filling it changes nothing visible
    VisualLine m_top;
    VisualLine m_maxTop;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    qsizetype m_reportedCursor = 0;
    qsizetype m_reportedAnchor = 0;
    qreal m_preferredX = -1; // kept while moving up and down
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
    bool m_typing = false; // the last undo entry is typing that more typing joins
    bool m_caretOn = false;
    int m_wheelRemainder = 0;
    bool m_settingScrollBar = false;
    QBasicTimer m_caretTimer;
};
