/*
 * Drives a shown LargeTextEdit with simulated keys, shortcuts, wheel turns and clicks, then checks
 * its text, cursor, selection and scroll bar through the public getters. Qt Test calls init()
 * before and cleanup() after each test function and each data row, so m_edit is a fresh 300 by 200
 * box every time and no test inherits text or undo steps from another. Offsets count UTF-16 units:
 * a CR LF and a surrogate pair each take two, although one key press must treat either as a whole.
 */
#include "ui/LargeTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString numberedLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += u"line "_s + QString::number(i) + u"\r\n"_s;
    return text;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot it is named after, so the two names must change together.
class TestLargeTextEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void editsWithKeys_data();
    void editsWithKeys();
    void cutsCopiesAndPastes();
    void undoesTypingInOneStep();
    void wrapsLongLinesWithoutHorizontalScrollBar();
    void keepsTheCursorInView();
    void scrollsByLinesWithTheWheel();
    void placesTheCursorWithTheMouse();

private:
    // The box has no parent widget, so this pointer alone owns it.
    std::unique_ptr<LargeTextEdit> m_edit;
};

// The box must be on screen before the tests rely on its geometry, visible scroll bars or focus.
// If the wait fails, Qt Test skips the test function.
void TestLargeTextEdit::init()
{
    m_edit = std::make_unique<LargeTextEdit>();
    m_edit->resize(300, 200);
    m_edit->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_edit.get()));
    m_edit->setFocus();
}

void TestLargeTextEdit::cleanup()
{
    m_edit.reset();
}

void TestLargeTextEdit::editsWithKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("cursor");
    QTest::addColumn<QString>("keys"); // one key name per character: see editsWithKeys
    QTest::addColumn<QString>("expected");
    QTest::addColumn<qsizetype>("expectedCursor");

    // Keys: < left, > right, B backspace, D delete, E enter, H home, N end, S shift+right, a-z typed.
    QTest::newRow("typing inserts") << u"ab"_s << qsizetype(1) << u"xy"_s << u"axyb"_s << qsizetype(3);
    // Offset 3 lies before b, behind both units of the line break. One press must remove the two
    // together and leave the cursor at 1; taking only the LF would leave a stray CR.
    QTest::newRow("backspace takes CR LF whole") << u"a\r\nb"_s << qsizetype(3) << u"B"_s << u"ab"_s << qsizetype(1);
    QTest::newRow("delete takes CR LF whole") << u"a\r\nb"_s << qsizetype(1) << u"D"_s << u"ab"_s << qsizetype(1);
    QTest::newRow("right steps over CR LF") << u"a\r\nb"_s << qsizetype(1) << u">x"_s << u"a\r\nxb"_s << qsizetype(4);
    QTest::newRow("left steps over CR LF") << u"a\r\nb"_s << qsizetype(3) << u"<x"_s << u"ax\r\nb"_s << qsizetype(2);
    // The emoji fills units 1 and 2, so offset 3 is the end of the text. Removing one unit would
    // leave half a pair.
    QTest::newRow("backspace takes a surrogate pair")
        << u"a\U0001F600"_s << qsizetype(3) << u"B"_s << u"a"_s << qsizetype(1);
    QTest::newRow("enter inserts CR LF") << u"ab"_s << qsizetype(1) << u"E"_s << u"a\r\nb"_s << qsizetype(3);
    // From 5, between c and d, Home goes to 4 and x moves the cursor to 5. End then goes to 7,
    // behind d, and y leaves it at 8.
    QTest::newRow("home and end of the line")
        << u"ab\r\ncd"_s << qsizetype(5) << u"HxNy"_s << u"ab\r\nxcdy"_s << qsizetype(8);
    // Two Shift+Right presses from 1 select bc. The typed x takes their place, so the cursor ends
    // at 2.
    QTest::newRow("typing replaces the selection") << u"abcd"_s << qsizetype(1) << u"SSx"_s << u"axd"_s << qsizetype(2);
    QTest::newRow("backspace at the start") << u"ab"_s << qsizetype(0) << u"B"_s << u"ab"_s << qsizetype(0);
    QTest::newRow("delete at the end") << u"ab"_s << qsizetype(2) << u"D"_s << u"ab"_s << qsizetype(2);
}

void TestLargeTextEdit::editsWithKeys()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, cursor);
    QFETCH(QString, keys);

    m_edit->setPlainText(text);
    m_edit->setCursorPosition(cursor);
    // Capitals stand for keys and anything unlisted is typed as it is, so a row cannot type a
    // capital B, D, E, H, N or S.
    for (QChar key : keys) {
        switch (key.unicode()) {
        case u'<':
            QTest::keyClick(m_edit.get(), Qt::Key_Left);
            break;
        case u'>':
            QTest::keyClick(m_edit.get(), Qt::Key_Right);
            break;
        case u'B':
            QTest::keyClick(m_edit.get(), Qt::Key_Backspace);
            break;
        case u'D':
            QTest::keyClick(m_edit.get(), Qt::Key_Delete);
            break;
        case u'E':
            QTest::keyClick(m_edit.get(), Qt::Key_Return);
            break;
        case u'H':
            QTest::keyClick(m_edit.get(), Qt::Key_Home);
            break;
        case u'N':
            QTest::keyClick(m_edit.get(), Qt::Key_End);
            break;
        case u'S':
            QTest::keyClick(m_edit.get(), Qt::Key_Right, Qt::ShiftModifier);
            break;
        default:
            QTest::keyClick(m_edit.get(), char(key.unicode()));
            break;
        }
    }
    // QTEST fetches the named column of the current row itself, which is why the expected columns
    // have no QFETCH above.
    QTEST(m_edit->toPlainText(), "expected");
    QTEST(m_edit->cursorPosition(), "expectedCursor");
}

void TestLargeTextEdit::cutsCopiesAndPastes()
{
    m_edit->setPlainText(u"one two\r\nthree"_s);
    m_edit->setCursorPosition(4);
    // Five steps cover six units: t, w, o, the CR LF as one, and the t of three.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(m_edit.get(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(m_edit->selectedText(), u"two\r\nt"_s); // the line break counts as one step
    QTest::keySequence(m_edit.get(), QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"two\r\nt"_s);

    QTest::keySequence(m_edit.get(), QKeySequence::Cut);
    QCOMPARE(m_edit->toPlainText(), u"one hree"_s);
    // The cut leaves the cursor at 4, before hree. End moves it to 8 so that the paste lands
    // behind the text.
    QTest::keyClick(m_edit.get(), Qt::Key_End);
    QTest::keySequence(m_edit.get(), QKeySequence::Paste);
    QCOMPARE(m_edit->toPlainText(), u"one hreetwo\r\nt"_s);

    QTest::keySequence(m_edit.get(), QKeySequence::SelectAll);
    QTest::keyClick(m_edit.get(), Qt::Key_Delete);
    QCOMPARE(m_edit->toPlainText(), QString());
}

void TestLargeTextEdit::undoesTypingInOneStep()
{
    // The spy is set up before the text so that setPlainText counts too: one signal for it, five
    // for the typed characters and one for Backspace make 7. Moving the cursor adds none.
    QSignalSpy changes(m_edit.get(), &LargeTextEdit::textChanged);
    m_edit->setPlainText(u"log"_s);
    m_edit->setCursorPosition(3);
    QTest::keyClicks(m_edit.get(), u" more"_s);
    QTest::keyClick(m_edit.get(), Qt::Key_Backspace);
    QCOMPARE(m_edit->toPlainText(), u"log mor"_s);
    QCOMPARE(changes.size(), 7);

    // The deletion and the run of typing are separate steps. The first Undo brings back the e, the
    // second removes all five typed characters at once.
    QTest::keySequence(m_edit.get(), QKeySequence::Undo);
    QCOMPARE(m_edit->toPlainText(), u"log more"_s);
    QTest::keySequence(m_edit.get(), QKeySequence::Undo);
    QCOMPARE(m_edit->toPlainText(), u"log"_s);
    QTest::keySequence(m_edit.get(), QKeySequence::Undo); // nothing left: the text as it was opened
    QCOMPARE(m_edit->toPlainText(), u"log"_s);
    // Redo repeats one step only, the typing, so the e is there again and the deletion is still
    // waiting.
    QTest::keySequence(m_edit.get(), QKeySequence::Redo);
    QCOMPARE(m_edit->toPlainText(), u"log more"_s);
}

void TestLargeTextEdit::wrapsLongLinesWithoutHorizontalScrollBar()
{
    // Ten words of 6 characters and fifty of 7, spaces included, make 410 characters, too wide for
    // the box at either width used here.
    QString line;
    for (int i = 0; i < 60; ++i)
        line += u"word"_s + QString::number(i) + u' ';
    m_edit->setPlainText(line + u"\r\nnext"_s);
    QVERIFY(!m_edit->horizontalScrollBar()->isVisible());
    QVERIFY(m_edit->verticalScrollBar()->isVisible());

    // Down from the start stays in the first line: it is wrapped into several visual lines.
    QTest::keyClick(m_edit.get(), Qt::Key_Down);
    const qsizetype secondVisualLine = m_edit->cursorPosition();
    QVERIFY(secondVisualLine > 0 && secondVisualLine < line.size());
    QCOMPARE(line.at(secondVisualLine - 1), u' '); // wrapped between words
    // Home and End work on the visual line: Home stays at its start instead of going to 0, and End
    // stops short of the end of the long line.
    QTest::keyClick(m_edit.get(), Qt::Key_Home);
    QCOMPARE(m_edit->cursorPosition(), secondVisualLine);
    QTest::keyClick(m_edit.get(), Qt::Key_End);
    QVERIFY(m_edit->cursorPosition() > secondVisualLine && m_edit->cursorPosition() < line.size());

    // Narrower: more visual lines, so more Down presses to leave the first line.
    const auto downsToLeaveFirstLine = [&] {
        m_edit->setCursorPosition(0);
        int downs = 0;
        // Offset 410 is the end of the first line and still counts as inside it; next starts at
        // 412, behind the CR LF. The limit of 100 ends the loop if Down stops moving the cursor.
        while (m_edit->cursorPosition() <= line.size() && downs < 100) {
            QTest::keyClick(m_edit.get(), Qt::Key_Down);
            ++downs;
        }
        return downs;
    };
    const int wide = downsToLeaveFirstLine();
    m_edit->resize(150, 200);
    QVERIFY(downsToLeaveFirstLine() > wide);
}

void TestLargeTextEdit::keepsTheCursorInView()
{
    m_edit->setPlainText(numberedLines(1000));
    QScrollBar* bar = m_edit->verticalScrollBar();
    QCOMPARE(bar->value(), 0);

    QTest::keyClick(m_edit.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_edit->cursorPosition(), m_edit->toPlainText().size());
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(m_edit->viewport()->rect().contains(m_edit->cursorRect()));

    QTest::keyClick(m_edit.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(m_edit.get(), Qt::Key_PageDown);
    const qsizetype afterPage = m_edit->cursorPosition();
    QVERIFY(afterPage > 0);
    QVERIFY(bar->value() > 0);
    QVERIFY(m_edit->viewport()->rect().contains(m_edit->cursorRect()));
    QTest::keyClick(m_edit.get(), Qt::Key_PageUp);
    QCOMPARE(m_edit->cursorPosition(), 0);

    // The scroll bar moves the view, not the cursor.
    bar->setValue(500);
    // The cursor is still at 0, above the view, and has an empty rectangle while it is out of
    // sight. The next key press must bring the view back to it.
    QVERIFY(m_edit->cursorRect().isEmpty());
    QTest::keyClick(m_edit.get(), Qt::Key_Right);
    QCOMPARE(bar->value(), 0);
}

void TestLargeTextEdit::scrollsByLinesWithTheWheel()
{
    m_edit->setPlainText(numberedLines(100));
    const QPoint centre = m_edit->viewport()->rect().center();
    // An angle delta of -120 is one wheel notch towards the user. The bar's value counts lines, so
    // it must equal the system's lines per notch.
    QWheelEvent down(centre, m_edit->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_edit->viewport(), &down);
    QCOMPARE(m_edit->verticalScrollBar()->value(), QApplication::wheelScrollLines());
    QCOMPARE(m_edit->cursorPosition(), 0);
}

void TestLargeTextEdit::placesTheCursorWithTheMouse()
{
    m_edit->setPlainText(u"first line\r\nsecond line\r\nthird line"_s);
    const int lineHeight = m_edit->fontMetrics().lineSpacing();
    // The points assume that the text starts 4 pixels from the top and left, and aim at the middle
    // of a line's height. The third line starts at 25: 10 + 2 units for the first line and 11 + 2
    // for the second. An x of 1 lies left of the text and still gives the line's start.
    const QPoint thirdLineStart(1, 4 + 2 * lineHeight + lineHeight / 2);
    QTest::mouseClick(m_edit->viewport(), Qt::LeftButton, Qt::NoModifier, thirdLineStart);
    QCOMPARE(m_edit->cursorPosition(), qsizetype(25));

    // Shift+click extends the selection from the cursor.
    QTest::mouseClick(m_edit->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(1, 4 + lineHeight / 2));
    QCOMPARE(m_edit->selectedText(), u"first line\r\nsecond line\r\n"_s);

    // A double click selects the word under it.
    const int secondWordX = 4 + m_edit->fontMetrics().horizontalAdvance(u"second li"_s);
    QTest::mouseDClick(m_edit->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(secondWordX, 4 + lineHeight + lineHeight / 2));
    QCOMPARE(m_edit->selectedText(), u"line"_s);
}

// The generated main creates the QApplication that widgets need. The .moc include must follow
// because a class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestLargeTextEdit)
#include "tst_largetextedit.moc"
