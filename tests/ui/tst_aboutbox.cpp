/*
 * Tests the About box through its child widgets, found by object name, with a plain QWidget
 * standing in for the main window. init() builds a new window and box before each test and has
 * Desktop record URLs in m_opened, so following the link adds to a list the tests can compare;
 * cleanup() destroys both and removes the recorder. A closed box has to be destroyed, not just
 * hidden, so the tests run pending deletions themselves and then look at a guarded pointer.
 */
#include "platform/Desktop.h"
#include "ui/AboutBox.h"
#include "ui/AppIcon.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// An object passed to deleteLater() lives until its DeferredDelete event is delivered, and a test
// function does not return to an event loop to have that done. The null receiver delivers these
// events for all objects.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A made-up identity, so that every text shown is seen to come from it.
ProductIdentity identity()
{
    ProductIdentity id;
    id.AppTitle = u"Title T"_s;
    id.AppVersion = u"9.8"_s;
    id.ProductCode = u"PC"_s;
    id.ProductPageURL = u"http://maker.example/w/Product.asp"_s;
    id.AppDescription = u"Description D"_s;
    // Differs from the product page, so a link that opened this address instead would fail the URL
    // comparison.
    id.UpdateCheckURL = u"http://maker.example/w/Upgrades.asp"_s;
    return id;
}

} // namespace

// Qt Test finds the private slots by name. init() and cleanup() run around each test function, and
// again for each row of closesWith_data().
class TestAboutBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void showsTheIdentity();
    void isAFixedDialogOfTheMainWindow();
    void showsTheProgramIcon();
    void linkOpensTheProductPageAndStaysOpen();
    void showsTheWorkFolderWhenGiven();
    void closesWith_data();
    void closesWith();

private:
    std::unique_ptr<QWidget> m_mainWindow;
    // The main window owns the box as its child. The pointer turns null when the box is destroyed,
    // whether by closing or with its parent.
    QPointer<AboutBox> m_box;
    QList<QUrl> m_opened;
};

void TestAboutBox::init()
{
    m_opened.clear();
    Desktop::setRecorderForTesting([this](const QUrl& url) {
        m_opened.append(url);
        // An empty string means the desktop reported no failure.
        return QString();
    });
    m_mainWindow = std::make_unique<QWidget>();
    m_mainWindow->show();
    m_box = new AboutBox(identity(), m_mainWindow.get());
    m_box->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_box));
}

void TestAboutBox::cleanup()
{
    m_mainWindow.reset(); // takes the box with it
    // The recorder captures this object, so it must not outlast the test.
    Desktop::setRecorderForTesting({});
}

void TestAboutBox::showsTheIdentity()
{
    QCOMPARE(m_box->windowTitle(), u"About Title T"_s);
    QCOMPARE(m_box->findChild<QLabel*>(u"lblTitle"_s)->text(), u"Title T"_s);
    QCOMPARE(m_box->findChild<QLabel*>(u"lblVersion"_s)->text(), u"9.8"_s);
    QCOMPARE(m_box->findChild<QLabel*>(u"lblDescription"_s)->text(), u"Description D"_s);
    auto* link = m_box->findChild<QLabel*>(u"Label1"_s);
    QCOMPARE(link->text(), u"http://maker.example/w/Product.asp"_s);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(m_box->findChild<QLabel*>(u"lblTitle"_s)->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(m_box->findChild<QLabel*>(u"lblDescription"_s)->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(m_box->findChild<QPushButton*>(u"cmdOK"_s)->text(), u"OK"_s);
}

void TestAboutBox::isAFixedDialogOfTheMainWindow()
{
    QCOMPARE(m_box->size(), QSize(410, 194));
    // Equal minimum and maximum sizes leave nothing to resize.
    QCOMPARE(m_box->minimumSize(), m_box->maximumSize());
    // A dialog owned by the main window gets no taskbar entry of its own.
    QCOMPARE(m_box->windowType(), Qt::Dialog);
    QCOMPARE(m_box->parentWidget(), m_mainWindow.get());
    QVERIFY(!(m_box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The box is modeless: the main window keeps taking input while it is open.
    QVERIFY(!m_box->isModal());
    QVERIFY(m_mainWindow->isEnabled());
}

void TestAboutBox::showsTheProgramIcon()
{
    const QPixmap shown = m_box->findChild<QLabel*>(u"picIcon"_s)->pixmap();
    // Measured in device-independent pixels, so a 64 by 64 pixmap with a pixel ratio of 2 also
    // counts as 32 by 32.
    QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(32, 32));
    const QImage image = shown.toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    }
    QVERIFY2(colours.size() > 8, "the icon is drawn, not blank");
    QCOMPARE(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);

    const QList<QSize> sizes = appIcon().availableSizes();
    for (const int size : {16, 32, 48, 256})
        QVERIFY(sizes.contains(QSize(size, size)));
}

void TestAboutBox::linkOpensTheProductPageAndStaysOpen()
{
    auto* link = m_box->findChild<QLabel*>(u"Label1"_s);
    QTest::mouseClick(link, Qt::LeftButton);
    QTest::mouseClick(link, Qt::LeftButton);
    const QUrl expected(u"http://maker.example/w/Product.asp?FROM=PC9.8Help_About"_s);
    QCOMPARE(m_opened, (QList<QUrl>{expected, expected}));
    // Had a click closed the box, its deletion could still be pending; running it now makes the
    // null check meaningful.
    processDeferredDeletes();
    QVERIFY(!m_box.isNull());
    QVERIFY(m_box->isVisible());

    // A right click or a press that ends outside the label opens nothing.
    QTest::mouseClick(link, Qt::RightButton);
    QTest::mousePress(link, Qt::LeftButton);
    // The label itself gets the release, but at a point 5 pixels past its right edge, as when the
    // mouse is dragged off before letting go.
    QTest::mouseRelease(link, Qt::LeftButton, Qt::NoModifier, QPoint(link->width() + 5, 1));
    QCOMPARE(m_opened.size(), 2);

    // From the keyboard: Tab reaches the link before OK, which keeps the focus cue of an underline;
    // Enter and Space open the page and leave the box open.
    m_box->activateWindow();
    // focusWidget() is null while no window of the program is active, so the focus checks below
    // need this.
    QVERIFY(QTest::qWaitForWindowActive(m_box));
    auto* ok = m_box->findChild<QPushButton*>(u"cmdOK"_s);
    ok->setFocus();
    QTest::keyClick(m_box, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), link);
    QVERIFY(link->font().underline());
    QTest::keyClick(link, Qt::Key_Return);
    QTest::keyClick(link, Qt::Key_Space);
    // Two clicks and two keys make four; the right click and the release outside added none.
    QCOMPARE(m_opened, (QList<QUrl>{expected, expected, expected, expected}));
    QVERIFY(m_box->isVisible());
    QTest::keyClick(m_box, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), ok);
    QVERIFY(!link->font().underline());
}

void TestAboutBox::showsTheWorkFolderWhenGiven()
{
    // The box from init() was given no folder, so its label stays hidden.
    QVERIFY(!m_box->findChild<QLabel*>(u"lblWorkFolder"_s)->isVisible());

    // A path far wider than the box is shortened to fit; the whole path stays in the tool tip.
    const QString folder = u"/home/someone/"_s + QString(300, u'x') + u"/.local/share/Kestrow";
    // Also a child of the main window, so cleanup() frees it. The path is 14 + 300 + 21 = 335
    // characters long.
    auto* box = new AboutBox(identity(), m_mainWindow.get(), folder);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const auto* label = box->findChild<QLabel*>(u"lblWorkFolder"_s);
    QVERIFY(label->isVisible());
    QVERIFY(label->text().startsWith(u"Projects, logs and reports: /home/"_s));
    // Both ends of the path survive, so the cut falls in the middle.
    QVERIFY(label->text().endsWith(u"share/Kestrow"_s));
    QCOMPARE(label->toolTip(), folder);
    QCOMPARE(box->size(), QSize(410, 194));
    QVERIFY(label->geometry().right() < box->width());
    QVERIFY(label->geometry().bottom() < box->findChild<QPushButton*>(u"cmdOK"_s)->geometry().top());
}

void TestAboutBox::closesWith_data()
{
    // The number selects the branch in closesWith(); 3 takes the default one.
    QTest::addColumn<int>("way");
    QTest::newRow("OK") << 0;
    QTest::newRow("Enter") << 1;
    QTest::newRow("Escape") << 2;
    QTest::newRow("close box") << 3;
}

void TestAboutBox::closesWith()
{
    QFETCH(int, way);
    switch (way) {
    case 0:
        QTest::mouseClick(m_box->findChild<QPushButton*>(u"cmdOK"_s), Qt::LeftButton);
        break;
    case 1:
        // Where the box opens, as a person types: the focus is on OK, not on the link.
        m_box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_box));
        // Focus may arrive only after some events are handled, so this retries instead of checking
        // once.
        QTRY_COMPARE(QApplication::focusWidget(), m_box->findChild<QPushButton*>(u"cmdOK"_s));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        break;
    case 2:
        QTest::keyClick(m_box, Qt::Key_Escape);
        break;
    default:
        m_box->close();
        break;
    }
    processDeferredDeletes();
    QVERIFY(m_box.isNull());
    // Closing must not follow the link, as Enter would if the link had the focus.
    QVERIFY(m_opened.isEmpty());
}

// Supplies a main() that creates the QApplication widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
