/*
 * Tests the project picker on its own, on a temporary folder filled with small .ini files. A test
 * creates its files, calls open() to build and show the picker, then sends mouse and key events to
 * its controls. The outcome is read in two ways: a QSignalSpy on projectChosen tells whether a
 * project was named, and m_window turning null tells that the picker closed and deleted itself.
 * Since that deletion is deferred, processDeferredDeletes() has to run before m_window is tested
 * for null.
 */
#include "settings/ProjectCatalogue.h"
#include "ui/ProjectPicker.h"

#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Creates the named files in the folder, each with the same single setting, because the tests look
// at file names and not at content. A file that cannot be opened fails the test and ends this
// helper, but not its caller.
void createFiles(const QTemporaryDir& folder, const QStringList& names)
{
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
        file.write("[ProjectName] = x\r\n");
    }
}

// Carries out every pending deleteLater() at once; a null receiver means all objects. Without it a
// closed picker would stay alive here, as a test function does not return to the event loop
// between its steps.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives the entry's rectangle in viewport coordinates, ready for a click on the viewport, or a
// null rectangle if no entry has exactly this text.
QRect itemRect(QListWidget* list, const QString& entry)
{
    const QList<QListWidgetItem*> items = list->findItems(entry, Qt::MatchExactly);
    return items.isEmpty() ? QRect() : list->visualItemRect(items.first());
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of a data-driven
// one, so no folder or picker is shared between them. open() is kept out of the slots because
// every private slot would be run as a test.
class TestProjectPicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void isASizableModelessWindow();
    void listsTheProjectsWithOkDisabled();
    void emptyFolderLeavesOnlyCancel();
    void okFollowsTheSelection();
    void okNamesTheChosenFileAndCloses();
    void keys_data();
    void keys();
    void doubleClickChoosesTheEntry();
    void cancelAndCloseBoxCloseWithoutChoosing_data();
    void cancelAndCloseBoxCloseWithoutChoosing();

private:
    ProjectPicker* open();

    std::unique_ptr<QTemporaryDir> m_folder;
    // Turns null by itself when the picker is deleted, whether by its own closing or by cleanup().
    QPointer<ProjectPicker> m_window;
    // The list and both buttons are children of the picker, found anew by each open(). They die
    // with it, so they may be used only while m_window is not null.
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

void TestProjectPicker::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestProjectPicker::cleanup()
{
    // Does nothing if the picker already deleted itself. A test that failed half way leaves it
    // open, and it is then removed here, before its folder.
    delete m_window;
    m_folder.reset();
}

ProjectPicker* TestProjectPicker::open()
{
    m_window = new ProjectPicker(m_folder->path());
    m_list = m_window->findChild<QListWidget*>(u"ListProjects"_s);
    m_ok = m_window->findChild<QPushButton*>(u"CommandOK"_s);
    m_cancel = m_window->findChild<QPushButton*>(u"CommandCancel"_s);
    m_window->show();
    // Only a warning, because QVERIFY returns without a value and so cannot be used in a function
    // that returns a pointer.
    if (!QTest::qWaitForWindowExposed(m_window))
        qWarning("picker not exposed");
    return m_window;
}

void TestProjectPicker::isASizableModelessWindow()
{
    open();
    QCOMPARE(m_window->windowTitle(), u"Select A Project"_s);
    QCOMPARE(m_window->size(), QSize(308, 212));
    QCOMPARE(m_window->windowModality(), Qt::NonModal);
    QVERIFY(m_window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(m_window->windowFlags() & Qt::WindowMaximizeButtonHint);
    QCOMPARE(m_ok->text(), u"OK"_s);
    QCOMPARE(m_cancel->text(), u"Cancel"_s);
    QCOMPARE(m_ok->size(), m_cancel->size());
    QVERIFY(m_ok->x() < m_cancel->x());
    QCOMPARE(m_list->selectionMode(), QAbstractItemView::SingleSelection);

    // Resizing moves nothing.
    const QRect listPlace = m_list->geometry();
    // Together with the list's place this catches a layout creeping in: the controls have to keep
    // their positions when the window grows from 308 x 212 to 500 x 400.
    const QRect cancelPlace = m_cancel->geometry();
    m_window->resize(500, 400);
    QCOMPARE(m_list->geometry(), listPlace);
    QCOMPARE(m_cancel->geometry(), cancelPlace);
}

void TestProjectPicker::listsTheProjectsWithOkDisabled()
{
    // Which files count and how they are named is the catalogue's (tst_projectcatalogue); the picker
    // shows its entries as they come, unsorted.
    createFiles(*m_folder, {u"c.ini"_s, u"Shop.INI"_s, u"notes.txt"_s, u"a.ini"_s, u"b.ini"_s});
    open();
    QStringList shown;
    for (int row = 0; row < m_list->count(); ++row)
        shown.append(m_list->item(row)->text());
    // Four of the five files: notes.txt is left out, while Shop.INI counts despite its capitals.
    QCOMPARE(shown.size(), 4);
    // Compared with the catalogue's own result and not with a fixed list, so the order is whatever
    // the catalogue returns.
    QCOMPARE(shown, listProjectFiles(m_folder->path()));
    QVERIFY(!m_ok->isEnabled());
    QVERIFY(m_cancel->isEnabled());
}

void TestProjectPicker::emptyFolderLeavesOnlyCancel()
{
    createFiles(*m_folder, {u"notes.txt"_s});
    open();
    QCOMPARE(m_list->count(), 0);
    // Down selects the first entry when there is one; in an empty list it must not enable OK.
    QTest::keyClick(m_list, Qt::Key_Down);
    QVERIFY(!m_ok->isEnabled());
}

void TestProjectPicker::okFollowsTheSelection()
{
    createFiles(*m_folder, {u"shop.ini"_s, u"intranet.ini"_s});
    open();
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, itemRect(m_list, u"shop"_s).center());
    QVERIFY(m_ok->isEnabled());
    // Ctrl+click takes the selection away.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::ControlModifier, itemRect(m_list, u"shop"_s).center());
    // OK has to follow the selection and not the current entry, since Ctrl+click clears only the
    // former.
    QVERIFY(m_list->selectedItems().isEmpty());
    QVERIFY(!m_ok->isEnabled());
    // The keyboard selects as well: the arrows move the selection, Space selects the current entry.
    m_list->setFocus();
    QTest::keyClick(m_list, Qt::Key_Home);
    QTest::keyClick(m_list, Qt::Key_Space);
    QCOMPARE(m_list->selectedItems().size(), 1);
    QVERIFY(m_ok->isEnabled());
    // Home put the current entry on row 0, so Down reaches row 1, the last of the two. The
    // selection moves along and does not grow, hence still one selected item.
    QTest::keyClick(m_list, Qt::Key_Down);
    QCOMPARE(m_list->selectedItems().size(), 1);
    QCOMPARE(m_list->selectedItems().first()->text(), m_list->item(1)->text());
    QVERIFY(m_ok->isEnabled());
}

void TestProjectPicker::okNamesTheChosenFileAndCloses()
{
    // The entry is lower case; the file it names is found as the catalogue resolves it.
    const QString entry = u"intranet"_s;
    const QString expected = u"Intranet.INI"_s;
    createFiles(*m_folder, {expected, u"other.ini"_s});
    open();
    QSignalSpy chosen(m_window.data(), &ProjectPicker::projectChosen);
    bool visibleWhenChosen = false;
    // The lambda runs while the signal is being emitted, so it records whether the picker is still
    // on screen at that moment; checking after the click would be too late.
    connect(m_window, &ProjectPicker::projectChosen, this, [&] { visibleWhenChosen = m_window->isVisible(); });
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, itemRect(m_list, entry).center());
    QTest::mouseClick(m_ok, Qt::LeftButton);

    QCOMPARE(chosen.size(), 1);
    // The signal carries the full path with the file's real spelling: the entry intranet gives the
    // folder plus /Intranet.INI.
    QCOMPARE(chosen.first().first().toString(), m_folder->path() + u'/' + expected);
    QVERIFY(visibleWhenChosen); // the load runs before the picker goes
    // Has to come before the deferred deletes: the picker is hidden by now but still exists, so it
    // can be asked.
    QVERIFY(!m_window->isVisible());
    processDeferredDeletes();
    QVERIFY(m_window.isNull());
}

void TestProjectPicker::keys_data()
{
    QTest::addColumn<bool>("select");   // the first entry is clicked first
    QTest::addColumn<QString>("focus"); // the control with the focus: list, OK or Cancel
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("chosen"); // the picker named a project and closed
    QTest::addColumn<bool>("closed");
    // Read only when the picker stays open; the rows that close it carry a 0 that is not compared.
    QTest::addColumn<int>("selectedRow"); // in the list left open; -1 for none

    const QList<int> enter{Qt::Key_Return};
    QTest::newRow("Enter in the list is OK") << true << u"list"_s << enter << true << true << 0;
    QTest::newRow("Enter (keypad) on OK") << true << u"OK"_s << QList<int>{Qt::Key_Enter} << true << true << 0;
    QTest::newRow("Enter on Cancel is Cancel") << true << u"Cancel"_s << enter << false << true << 0;
    QTest::newRow("Escape is Cancel") << true << u"list"_s << QList<int>{Qt::Key_Escape} << false << true << 0;
    // With nothing selected OK is disabled, and Enter must neither choose nor close.
    QTest::newRow("Enter without a selection does nothing") << false << u"list"_s << enter << false << false << -1;
    // From no selection, Down goes to row 0 and not past it; a second Down then reaches row 1.
    QTest::newRow("the first Down selects the first entry")
        << false << u"list"_s << QList<int>{Qt::Key_Down} << false << false << 0;
    QTest::newRow("the next Down moves on")
        << false << u"list"_s << QList<int>{Qt::Key_Down, Qt::Key_Down} << false << false << 1;
    QTest::newRow("the first Up selects the first entry")
        << false << u"list"_s << QList<int>{Qt::Key_Up} << false << false << 0;
    QTest::newRow("Down, then Enter chooses")
        << false << u"list"_s << QList<int>{Qt::Key_Down, Qt::Key_Return} << true << true << 0;
}

// Runs one row of keys_data(): optionally clicks the first entry, focuses the named control, sends
// the keys, then compares the outcome with the row's columns.
void TestProjectPicker::keys()
{
    QFETCH(bool, select);
    QFETCH(QString, focus);
    QFETCH(QList<int>, keys);
    createFiles(*m_folder, {u"shop.ini"_s, u"intranet.ini"_s, u"news.ini"_s});
    open();
    QSignalSpy chosen(m_window.data(), &ProjectPicker::projectChosen);
    if (select)
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          m_list->visualItemRect(m_list->item(0)).center());
    QWidget* target = m_list;
    if (focus == u"OK")
        target = m_ok;
    else if (focus == u"Cancel")
        target = m_cancel;
    target->setFocus();
    // All keys go to the same control. A key that closes the picker is the last in its row, and
    // the deletion waits for the call below, so the target exists for every key.
    for (const int key : keys)
        QTest::keyClick(target, Qt::Key(key));
    processDeferredDeletes();

    QTEST(chosen.size() == 1, "chosen");
    QTEST(m_window.isNull(), "closed");
    // Once the picker is deleted m_list points to nothing valid, so the selection is looked at
    // only if the window is still there.
    if (!m_window.isNull())
        QTEST(m_list->selectedItems().isEmpty() ? -1 : m_list->row(m_list->selectedItems().first()), "selectedRow");
}

void TestProjectPicker::doubleClickChoosesTheEntry()
{
    createFiles(*m_folder, {u"shop.ini"_s, u"intranet.ini"_s});
    open();
    QSignalSpy chosen(m_window.data(), &ProjectPicker::projectChosen);
    // A double click: press and release, then the second press that the system reports as a double click.
    const QPoint entry = itemRect(m_list, u"intranet"_s).center();
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, entry);
    // A single click only selects; the choice must come from the double click.
    QCOMPARE(chosen.size(), 0);
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, entry);
    processDeferredDeletes();
    // Exactly one signal for the whole double click. The spy keeps its own copy of the arguments,
    // so they can be read after the picker is gone.
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toString(), m_folder->path() + u"/intranet.ini"_s);
    QVERIFY(m_window.isNull());
}

void TestProjectPicker::cancelAndCloseBoxCloseWithoutChoosing_data()
{
    QTest::addColumn<bool>("cancelButton");
    QTest::newRow("Cancel") << true;
    QTest::newRow("close box") << false;
}

void TestProjectPicker::cancelAndCloseBoxCloseWithoutChoosing()
{
    QFETCH(bool, cancelButton);
    createFiles(*m_folder, {u"shop.ini"_s});
    open();
    QSignalSpy chosen(m_window.data(), &ProjectPicker::projectChosen);
    // A project is selected first, so OK would be possible and the missing signal shows that both
    // ways of closing ignore the selection.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, itemRect(m_list, u"shop"_s).center());
    if (cancelButton)
        QTest::mouseClick(m_cancel, Qt::LeftButton);
    else
        m_window->close();
    processDeferredDeletes();
    QVERIFY(m_window.isNull());
    QCOMPARE(chosen.size(), 0);
}

QTEST_MAIN(TestProjectPicker)
#include "tst_projectpicker.moc"
