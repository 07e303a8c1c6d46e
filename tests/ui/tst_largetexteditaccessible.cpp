/*
 * Queries a shown LargeTextEdit through Qt's accessibility interfaces and checks the answers
 * against the widget's own state, in both directions: edits made through the interface must show
 * in the widget, and key presses in the widget must produce events. readable() fetches the text
 * interface from the current m_edit, which init() replaces for each test and data row, so an
 * interface must not be kept from one test to the next. Interface offsets are int and count UTF-16
 * units, while the widget's own are qsizetype, hence the casts in the comparisons.
 */
#include "ui/LargeTextEdit.h"
#include "ui/LargeTextEditAccessible.h"

#include <QAccessible>
#include <QTest>

using namespace Qt::StringLiterals;

// What assistive technology reads of the large text box: its items around an offset, its caret and
// selection, the events that tell of their changes, and editing through the interface.
class TestLargeTextEditAccessible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void readsTheItemsAroundAnOffset_data();
    void readsTheItemsAroundAnOffset();
    void linesAreTheVisualLinesShown();
    void isMultiLineEditableText();
    void selectsAndEditsThroughTheInterface();
    void reportsCaretSelectionAndTextChanges();
    void placesCharactersOnScreen();

private:
    // Returns null when the widget has no accessible interface; the tests use the result
    // unchecked. Qt's accessibility cache owns the interface, so callers must not delete it.
    QAccessibleTextInterface* readable() const;

    std::unique_ptr<LargeTextEdit> m_edit;
};

namespace {

// A text event as "caret 3", "selection 1-3 caret 3", "insert 1 x", "remove 1 x" or "update 1 bc>x".
QString describe(QAccessibleEvent* event)
{
    // The event type decides which subclass the object is, so each static_cast is valid only under
    // its own case label.
    switch (event->type()) {
    case QAccessible::TextCaretMoved:
        return u"caret %1"_s.arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
    case QAccessible::TextSelectionChanged: {
        const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
        return u"selection %1-%2 caret %3"_s.arg(selection->selectionStart())
            .arg(selection->selectionEnd())
            .arg(selection->cursorPosition());
    }
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        return u"insert %1 %2"_s.arg(inserted->changePosition()).arg(inserted->textInserted());
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        return u"remove %1 %2"_s.arg(removed->changePosition()).arg(removed->textRemoved());
    }
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        // Both texts go into one arg() call. Chained calls would search the text just inserted for
        // further place markers, so removed text containing %3 would be filled in by mistake.
        return u"update %1 %2>%3"_s.arg(updated->changePosition()).arg(updated->textRemoved(), updated->textInserted());
    }
    default:
        // An unforeseen event still leaves an entry in the list, so the comparison with the
        // expected events fails instead of passing over it.
        return u"other"_s;
    }
}

} // namespace

void TestLargeTextEditAccessible::init()
{
    m_edit = std::make_unique<LargeTextEdit>();
    m_edit->resize(300, 200);
    m_edit->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_edit.get()));
    m_edit->setFocus();
}

void TestLargeTextEditAccessible::cleanup()
{
    m_edit.reset();
}

QAccessibleTextInterface* TestLargeTextEditAccessible::readable() const
{
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(m_edit.get());
    return box ? box->textInterface() : nullptr;
}

void TestLargeTextEditAccessible::readsTheItemsAroundAnOffset_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
    QTest::addColumn<QString>("where"); // at, before or after
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedStart");

    // The offsets below follow from this layout: first line at 0 to 9, CR LF at 10 and 11, second
    // at 12 to 17, CR LF at 18 and 19, last at 20 to 23, and 24 as the end.
    const QString lines = u"first line\r\nsecond\r\nlast"_s;
    // Offset 11 is the LF, the second half of the break. The item must still start at the CR, at
    // 10.
    QTest::newRow("character: a CR LF is one")
        << lines << 11 << QAccessible::CharBoundary << u"at"_s << u"\r\n"_s << 10;
    QTest::newRow("character before a line start")
        << lines << 12 << QAccessible::CharBoundary << u"before"_s << u"\r\n"_s << 10;
    // Offset 2 is the low half of the emoji, so the item starts one unit earlier, at 1.
    QTest::newRow("character: a surrogate pair is one")
        << u"a\U0001F600b"_s << 2 << QAccessible::CharBoundary << u"at"_s << u"\U0001F600"_s << 1;
    // Nothing follows offset 24. The item is empty, and start and end both give the offset itself
    // rather than staying unset.
    QTest::newRow("character at the end: none")
        << lines << 24 << QAccessible::CharBoundary << u"at"_s << QString() << 24;
    QTest::newRow("word") << u"one two, three"_s << 5 << QAccessible::WordBoundary << u"at"_s << u"two"_s << 4;
    // The gaps between words are items too: before two (4 to 6) comes the space at 3, and after it
    // the comma and space at 7 and 8.
    QTest::newRow("word before") << u"one two, three"_s << 5 << QAccessible::WordBoundary << u"before"_s << u" "_s << 3;
    QTest::newRow("between words, up to the next")
        << u"one two, three"_s << 5 << QAccessible::WordBoundary << u"after"_s << u", "_s << 7;
    // A sentence keeps the space that follows it: One. and its space fill 0 to 4, so the next one
    // starts at 5.
    QTest::newRow("sentence") << u"One. Two three. Four"_s << 7 << QAccessible::SentenceBoundary << u"at"_s
                              << u"Two three. "_s << 5;
    QTest::newRow("line, without its line break")
        << lines << 14 << QAccessible::LineBoundary << u"at"_s << u"second"_s << 12;
    QTest::newRow("line before") << lines << 14 << QAccessible::LineBoundary << u"before"_s << u"first line"_s << 0;
    QTest::newRow("line after") << lines << 14 << QAccessible::LineBoundary << u"after"_s << u"last"_s << 20;
    QTest::newRow("last line at the end of the text (-1)")
        << lines << -1 << QAccessible::LineBoundary << u"at"_s << u"last"_s << 20;
    // With no further line the result is empty and placed at the end of the text, 24.
    QTest::newRow("no line after the last")
        << lines << 21 << QAccessible::LineBoundary << u"after"_s << QString() << 24;
    // The text ends in a line break, so an empty line follows at 4. It differs from a missing line
    // only in meaning: both read as empty text at the end.
    QTest::newRow("an empty last line after a final line break")
        << u"ab\r\n"_s << 0 << QAccessible::LineBoundary << u"after"_s << QString() << 4;
    QTest::newRow("whole text") << lines << 3 << QAccessible::NoBoundary << u"at"_s << lines << 0;

    // A line longer than a segment is one paragraph; its words are found on either side of the cut.
    QString longLine;
    // 2000 words of 5 characters make exactly 10000. With before and its LF in front, the line
    // starts at 7 and ends at 10007, and after starts at 10008.
    while (longLine.size() < 10000)
        longLine += u"word "_s;
    const QString longText = u"before\n"_s + longLine + u"\nafter"_s;
    QTest::newRow("paragraph across segments")
        << longText << 9000 << QAccessible::ParagraphBoundary << u"at"_s << longLine << 7;
    QTest::newRow("paragraph after a long one") << longText << 100 << QAccessible::ParagraphBoundary << u"after"_s
                                                << u"after"_s << int(7 + longLine.size() + 1);
    // Words start at 7 + 5k. For k = 1798 that is 8997, so offset 8999 falls on the r of that
    // word.
    QTest::newRow("word deep in a long line")
        << longText << 8999 << QAccessible::WordBoundary << u"at"_s << u"word"_s << 8997;
}

void TestLargeTextEditAccessible::readsTheItemsAroundAnOffset()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QAccessible::TextBoundaryType, boundary);
    QFETCH(QString, where);

    m_edit->setPlainText(text);
    m_edit->resize(2000, 200); // no visual line wraps
    // Starting at -1, which no expected value uses, shows up a call that leaves the positions
    // unset.
    int start = -1;
    int end = -1;
    QAccessibleTextInterface* box = readable();
    const QString item = where == u"at"       ? box->textAtOffset(offset, boundary, &start, &end)
                         : where == u"before" ? box->textBeforeOffset(offset, boundary, &start, &end)
                                              : box->textAfterOffset(offset, boundary, &start, &end);
    QTEST(item, "expected");
    QTEST(start, "expectedStart");
    // These two checks tie the item to its range: the length must match, and reading the range
    // again must give the same text. An empty item needs start equal to end.
    QCOMPARE(end, start + item.size());
    QCOMPARE(box->text(start, end), item);
}

void TestLargeTextEditAccessible::linesAreTheVisualLinesShown()
{
    QString paragraph;
    for (int i = 0; i < 60; ++i)
        paragraph += u"word"_s + QString::number(i) + u' ';
    m_edit->setPlainText(paragraph + u"\r\nnext"_s);
    QAccessibleTextInterface* box = readable();

    // The wrapped paragraph is read as several lines that follow on from one another, as shown:
    // each starts where Down puts the caret.
    QStringList shown;
    int start = 0;
    int end = 0;
    QString line = box->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
    // The widget's caret and the interface's lines advance in step: each pass compares them,
    // presses Down and asks for the next line. The loop ends when start passes the paragraph, by
    // which time line already holds next.
    while (start < paragraph.size()) {
        QCOMPARE(m_edit->cursorPosition(), qsizetype(start));
        shown << line;
        QTest::keyClick(m_edit.get(), Qt::Key_Down);
        line = box->textAfterOffset(start, QAccessible::LineBoundary, &start, &end);
    }
    QVERIFY2(shown.size() > 2, qPrintable(shown.join(u'|')));
    // Joining without a separator shows that no character is lost or read twice, the spaces at the
    // wraps included.
    QCOMPARE(shown.join(QString()), paragraph);
    QCOMPARE(line, u"next"_s);
}

void TestLargeTextEditAccessible::isMultiLineEditableText()
{
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(m_edit.get());
    QCOMPARE(box->role(), QAccessible::EditableText);
    QVERIFY(box->state().editable);
    QVERIFY(!box->state().readOnly); // the user may change the text shown
    QVERIFY(box->state().multiLine);
    QVERIFY(box->state().focusable);
    QVERIFY(box->state().focused);
    QVERIFY(box->editableTextInterface());
}

void TestLargeTextEditAccessible::selectsAndEditsThroughTheInterface()
{
    m_edit->setPlainText(u"one\r\ntwo"_s);
    QAccessibleTextInterface* box = readable();
    QCOMPARE(box->characterCount(), 8);
    QCOMPARE(box->selectionCount(), 0);

    // The selection runs backwards from 6 to 2, so the caret sits at its lower end. selection()
    // must still report the range in ascending order, 2 to 6.
    box->setSelection(0, 6, 2);
    QCOMPARE(m_edit->selectedText(), u"e\r\nt"_s);
    QCOMPARE(box->cursorPosition(), 2);
    int start = -1;
    int end = -1;
    box->selection(0, &start, &end);
    QCOMPARE(QPair(start, end), QPair(2, 6));

    // This drops the selection but keeps the text and caret; the replacement below still finds two
    // at 5 to 8.
    box->removeSelection(0);
    QCOMPARE(box->selectionCount(), 0);
    QCOMPARE(box->cursorPosition(), 2);
    box->setCursorPosition(7);
    QCOMPARE(m_edit->cursorPosition(), qsizetype(7));

    QAccessibleEditableTextInterface* editor =
        QAccessible::queryAccessibleInterface(m_edit.get())->editableTextInterface();
    // Each call uses offsets into the text the previous one left. Replacing two gives one, CR LF,
    // three; inserting > shifts everything by one, so the CR LF to delete is now at 4 and 5. The
    // end offset is exclusive.
    editor->replaceText(5, 8, u"three"_s);
    editor->insertText(0, u">"_s);
    editor->deleteText(4, 6);
    QCOMPARE(m_edit->toPlainText(), u">onethree"_s);
    QCOMPARE(box->text(0, -1), u">onethree"_s);
    // Only the last call, the deletion of the line break, is taken back.
    m_edit->undo(); // an edit through the interface is undone as the user's own
    QCOMPARE(m_edit->toPlainText(), u">one\r\nthree"_s);
}

void TestLargeTextEditAccessible::reportsCaretSelectionAndTextChanges()
{
    m_edit->setPlainText(u"abcd"_s);
    QStringList events;
    // Installed after setPlainText so that the events of the setup stay out of the list. The
    // recorder is static and holds a reference to the local events.
    LargeTextEditAccessible::setRecorderForTesting([&](QAccessibleEvent* event) { events << describe(event); });

    m_edit->setCursorPosition(1);
    QTest::keyClick(m_edit.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(m_edit.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(m_edit.get(), 'x');
    QTest::keyClick(m_edit.get(), Qt::Key_Backspace);
    QTest::keyClick(m_edit.get(), Qt::Key_Return);
    m_edit->setCursorPosition(3); // where it is already: nothing to tell

    // The recorder must be cleared before the comparison: a failing QCOMPARE returns at once and
    // would leave it pointing at a list that no longer exists.
    LargeTextEditAccessible::setRecorderForTesting({});
    // Typing x over bc gives one update, not a removal and an insertion, and then an empty
    // selection 2-2 to say that the selection is gone. Later edits have no selection to clear and
    // are followed by a plain caret event.
    QCOMPARE(events, (QStringList{
                         u"caret 1"_s,
                         u"selection 1-2 caret 2"_s,
                         u"selection 1-3 caret 3"_s,
                         u"update 1 bc>x"_s,
                         u"selection 2-2 caret 2"_s,
                         u"remove 1 x"_s,
                         u"caret 1"_s,
                         u"insert 1 \r\n"_s,
                         u"caret 3"_s,
                     }));
}

void TestLargeTextEditAccessible::placesCharactersOnScreen()
{
    QString lines;
    for (int i = 0; i < 200; ++i)
        lines += u"line "_s + QString::number(i) + u"\r\n"_s;
    m_edit->setPlainText(lines);
    QAccessibleTextInterface* box = readable();

    const int offset = int(lines.indexOf(u"line 3"_s)) + 2;
    const QRect rect = box->characterRect(offset);
    // The rectangle is in screen coordinates. One pixel inside its left edge, the nearest
    // character and the nearest gap between characters both give this offset.
    const QPoint leftEdge(rect.left() + 1, rect.center().y());
    QVERIFY(!rect.isEmpty());
    QVERIFY(m_edit->viewport()->rect().contains(m_edit->viewport()->mapFromGlobal(leftEdge)));
    QCOMPARE(box->offsetAtPoint(leftEdge), offset);

    // Far below the view: not on screen until scrolled to.
    const int far = int(lines.indexOf(u"line 150"_s));
    QVERIFY(box->characterRect(far).isEmpty());
    box->scrollToSubstring(far, far + 8);
    QVERIFY(!box->characterRect(far).isEmpty());
    QCOMPARE(m_edit->cursorPosition(), qsizetype(0)); // scrolling leaves the caret where it was
    // A point above and left of the viewport hits no text, which is reported as -1 and not as the
    // closest character.
    QCOMPARE(box->offsetAtPoint(m_edit->viewport()->mapToGlobal(QPoint(-5, -5))), -1);
}

QTEST_MAIN(TestLargeTextEditAccessible)
#include "tst_largetexteditaccessible.moc"
