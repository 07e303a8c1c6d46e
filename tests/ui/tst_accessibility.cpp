#include "MainWindowFixture.h"

#include "ui/AboutBox.h"
#include "ui/CrawlSettingsDialog.h"
#include "ui/LogViewer.h"
#include "ui/ProjectPicker.h"

#include <QAccessible>
#include <QComboBox>

using namespace Qt::StringLiterals;

namespace {

// Roles of the things a person acts on, whether or not they take the keyboard focus.
bool isActedOn(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::MenuItem:
    case QAccessible::ListItem:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// Walks the tree under iface: every control a person acts on or moves the focus to (a control that
// is shown) needs a role that says what it is and a name. Records what is missing, and the widgets
// reached.
void walk(QAccessibleInterface* iface, const QString& path, QStringList& faults, QSet<QObject*>& reached)
{
    const QAccessible::State state = iface->state();
    const QAccessible::Role role = iface->role();
    const QObject* object = iface->object();
    const QString where = path + u'/' +
                          (object ? QString::fromLatin1(object->metaObject()->className()) + u' ' + object->objectName()
                                  : iface->text(QAccessible::Name));
    reached.insert(iface->object());
    if (isActedOn(role) || (state.focusable && !state.invisible)) {
        if (role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Pane)
            faults << where + u": no role that says what it is"_s;
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            faults << where + u": no name"_s;
    }
    for (int i = 0; i < iface->childCount(); ++i) {
        if (QAccessibleInterface* child = iface->child(i))
            walk(child, where, faults, reached);
    }
}

} // namespace

// Every window as assistive technology sees it: each control a person acts on has a role and a name.
class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyControlHasARoleAndAName_data();
    void everyControlHasARoleAndAName();
    void comboBoxesReadTheEntryTheyShow();
};

void TestAccessibility::everyControlHasARoleAndAName_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << u"MainForm"_s;
    QTest::newRow("project picker") << u"FormLoadProject"_s;
    QTest::newRow("About box") << u"frmAbout"_s;
    QTest::newRow("log viewer") << u"frmViewLog"_s;
    QTest::newRow("crawl settings") << u"frmCrawlSettings"_s;
}

void TestAccessibility::everyControlHasARoleAndAName()
{
    QFETCH(QString, window);
    MainWindowFixture f;
    writeFile(f.path(u"shop.ini"_s), "[ProjectName] = shop\r\n");
    QVERIFY(QDir(f.folder()).mkdir(u"Logs"_s));
    writeFile(f.path(u"KSW.act"_s), "shop.log");
    writeFile(f.path(u"Logs/shop.log"_s), "Start\r\nCrawl of project shop 5 s.\r\nDone\r\n");

    std::unique_ptr<QWidget> other;
    QWidget* shown = f.window.get();
    if (window == u"FormLoadProject")
        other = std::make_unique<ProjectPicker>(f.folder());
    else if (window == u"frmAbout")
        other = std::make_unique<AboutBox>(f.window->identity(), nullptr, f.folder());
    else if (window == u"frmViewLog")
        other = std::make_unique<LogViewer>(f.folder());
    else if (window == u"frmCrawlSettings")
        other =
            std::make_unique<CrawlSettingsDialog>(EngineContract::CrawlSettings(), AccessSecrets(), u"Crawl Settings"_s,
                                                  u"Secrets are kept for this session only."_s);
    if (other)
        shown = other.get();
    shown->setAttribute(Qt::WA_DeleteOnClose, false);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QCOMPARE(shown->objectName(), window);

    QStringList faults;
    QSet<QObject*> reached;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(!root->text(QAccessible::Name).isEmpty());
    walk(root, QString(), faults, reached);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

    // The walk met every control that takes the focus, and every menu command.
    for (QWidget* control : shown->findChildren<QWidget*>()) {
        if (control->focusPolicy() != Qt::NoFocus && control->isVisibleTo(shown))
            QVERIFY2(reached.contains(control), qPrintable(control->objectName()));
    }
    for (QAction* command : f.ui().shortcutActions()) {
        if (shown == f.window.get())
            QVERIFY2(reached.contains(command), qPrintable(command->objectName()));
    }
}

// A drop-down list is named by its caption and reads out the entry it shows, as its text, which
// is what a screen reader speaks after the name; the caption stays its label too.
void TestAccessibility::comboBoxesReadTheEntryTheyShow()
{
    MainWindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    for (QComboBox* box : {f.ui().ComboUserAgent, f.ui().ComboHTMLHelpDisplayType}) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        const QString caption = iface->text(QAccessible::Name);
        QVERIFY2(!caption.isEmpty() && caption != box->currentText(), qPrintable(caption));
        const auto labels = iface->relations(QAccessible::Label);
        QVERIFY(!labels.isEmpty());
        QCOMPARE(labels.first().first->text(QAccessible::Name).remove(u'&'), caption);
        QAccessibleTextInterface* text = iface->textInterface();
        QVERIFY(text);
        for (int index = 0; index < box->count(); ++index) {
            box->setCurrentIndex(index);
            QVERIFY(!box->currentText().isEmpty());
            QCOMPARE(text->text(0, text->characterCount()), box->currentText());
            QCOMPARE(iface->text(QAccessible::Value), box->currentText());
        }
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
