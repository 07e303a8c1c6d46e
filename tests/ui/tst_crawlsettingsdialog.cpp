// The Crawl Settings dialog and its place in the window: a field for every crawl setting with its
// unit and default, values out of range refused with the range, and the settings kept through OK,
// Cancel, Restore Defaults, Save, New and Load.
#include "MainWindowFixture.h"
#include "ui/CrawlSettingsDialog.h"
#include "ui/ProjectPicker.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

using namespace Qt::StringLiterals;
using EngineContract::CrawlSetting;
using EngineContract::CrawlSettings;

namespace {

QLineEdit* numberField(QWidget* dialog, const QString& key)
{
    return dialog->findChild<QLineEdit*>(key);
}

void press(QWidget* dialog, const QString& button)
{
    auto* found = dialog->findChild<QPushButton*>(button);
    QVERIFY2(found, qPrintable(button));
    QTest::mouseClick(found, Qt::LeftButton);
}

CrawlSettingsDialog* openDialog(MainWindowFixture& f)
{
    f.ui().MenuCrawlSettings->trigger();
    CrawlSettingsDialog* dialog = f.window->crawlSettingsDialog();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// A secret store that has every entry but cannot give one: a locked keyring. It records what it is asked
// to write and remove.
class LockedStore : public SecretStore
{
public:
    bool keepsAcrossSessions() const override { return true; }
    void checkAvailable(std::function<void(const IoStatus&)> done) override { done(std::nullopt); }
    void read(const QString& key, std::function<void(const IoResult<QByteArray>&)> done) override
    {
        done(IoError{key, u"the secrets cannot be read: the keyring is locked"_s});
    }
    void write(const QString& key, const QByteArray&, std::function<void(const IoStatus&)> done) override
    {
        changed << u"write "_s + key;
        done(std::nullopt);
    }
    void remove(const QString& key, std::function<void(const IoStatus&)> done) override
    {
        changed << u"remove "_s + key;
        done(std::nullopt);
    }
    QStringList changed;
};

} // namespace

class TestCrawlSettingsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyFieldSaysItsUnitAndDefault();
    void accessKeysAreDistinct();
    void refusesValuesOutOfRange_data();
    void refusesValuesOutOfRange();
    void settingsLiveWithTheProject();
    void browserLoginWithoutABrowserSaysHowToGetOne();
    void withoutASecretStoreSecretsAreKeptForTheSession();
    void secretsTheStoreCannotGiveAreNotDropped();
};

void TestCrawlSettingsDialog::everyFieldSaysItsUnitAndDefault()
{
    CrawlSettingsDialog dialog(CrawlSettings(), AccessSecrets(), u"Crawl Settings"_s);
    for (const EngineContract::CrawlSettingRow& row : EngineContract::crawlSettingRows()) {
        QWidget* field = dialog.findChild<QWidget*>(row.key);
        QVERIFY2(field, qPrintable(row.key));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
        // A list box's name is its current item on Linux, where a screen reader finds its caption by
        // the label's relation; its own name is set for the other systems.
        const QString name = row.choices.isEmpty() ? iface->text(QAccessible::Name) : field->accessibleName();
        QVERIFY2(name.startsWith(row.plainLabel()), qPrintable(name));
        if (!row.choices.isEmpty()) {
            const auto labels = iface->relations(QAccessible::Label);
            QVERIFY(!labels.isEmpty());
            QVERIFY(labels.first().first->text(QAccessible::Name).startsWith(row.plainLabel()));
        }
        if (!row.unit.isEmpty())
            QVERIFY2(name.contains(u'(' + row.unit + u')'), qPrintable(name));
        QVERIFY(iface->text(QAccessible::Description).contains(u"default"_s));
        if (row.yesNo)
            QCOMPARE(static_cast<QCheckBox*>(field)->isChecked(), row.defaultValue != 0);
        else if (!row.choices.isEmpty())
            QCOMPARE(static_cast<QComboBox*>(field)->currentText(), row.choices.value(row.defaultValue));
        else
            QCOMPARE(static_cast<QLineEdit*>(field)->text(), QString::number(row.defaultValue));
    }
}

// An access key that two controls share reaches only one of them: every caption of the dialog that
// has one (labels, check boxes, buttons) has its own.
void TestCrawlSettingsDialog::accessKeysAreDistinct()
{
    CrawlSettingsDialog dialog(CrawlSettings(), AccessSecrets(), u"Crawl Settings"_s);
    QHash<QString, QString> captionOf; // by key
    const auto take = [&captionOf](const QString& caption) {
        const QString key = QKeySequence::mnemonic(caption).toString();
        if (key.isEmpty())
            return true;
        if (captionOf.contains(key)) {
            qWarning("%s: %s and %s", qPrintable(key), qPrintable(captionOf.value(key)), qPrintable(caption));
            return false;
        }
        captionOf.insert(key, caption);
        return true;
    };
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        QVERIFY(take(label->text()));
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        QVERIFY(take(button->text()));
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        QVERIFY(take(group->title()));
    QVERIFY(captionOf.size() > EngineContract::CrawlSettingCount); // the settings' captions were seen
}

void TestCrawlSettingsDialog::refusesValuesOutOfRange_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("below") << u"host-delay"_s << u"-1"_s
                           << u"Delay between requests to one host takes a whole number from 0 to 60000 ms."_s;
    QTest::newRow("above") << u"connections-per-host"_s << u"65"_s
                           << u"Requests in flight to one host takes a whole number from 1 to 64."_s;
    QTest::newRow("not a number") << u"max-body-kib"_s << u"lots"_s
                                  << u"Largest body read takes a whole number from 1 to 1048576 KiB."_s;
    QTest::newRow("empty") << u"timeout"_s << QString() << u"Request timeout takes a whole number from 1 to 3600 s."_s;
}

void TestCrawlSettingsDialog::refusesValuesOutOfRange()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    MainWindowFixture f;
    QPointer<CrawlSettingsDialog> dialog = openDialog(f);
    QVERIFY(dialog);
    numberField(dialog, u"host-delay"_s)->setText(u"250"_s);
    numberField(dialog, key)->setText(typed);
    press(dialog, u"cmdOK"_s);
    QCOMPARE(f.boxes.size(), size_t(1));
    QCOMPARE(f.boxes.front().text, message);
    QCOMPARE(f.boxes.front().icon, QMessageBox::Warning);
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(f.window->crawlSettings().allDefault()); // nothing taken, not even the good field
    // Mended, OK takes them all.
    numberField(dialog, key)->setText(u"7"_s);
    press(dialog, u"cmdOK"_s);
    QTRY_VERIFY(!dialog);
    QCOMPARE(f.window->crawlSettings().value(EngineContract::crawlSettingByKey(key).value()), 7);
    if (key != u"host-delay")
        QCOMPARE(f.window->crawlSettings().value(CrawlSetting::HostDelay), 250);
}

void TestCrawlSettingsDialog::browserLoginWithoutABrowserSaysHowToGetOne()
{
    MainWindowFixture f;
    f.ui().TextStartURL->setText(u"http://shop.example/"_s);
    QPointer<CrawlSettingsDialog> dialog = openDialog(f);
    QVERIFY(dialog);
    qputenv("KESTROW_CHROMIUM", "/nonexistent/chromium");
    press(dialog, u"cmdBrowserLogin"_s);
    qunsetenv("KESTROW_CHROMIUM");
    QCOMPARE(f.boxes.size(), size_t(1));
    QCOMPARE(f.boxes.front().text, u"Logging in with a browser needs the Chromium browser, which was not found: "
                                   u"install the chromium package (sudo apt install chromium)."_s);
    QVERIFY(dialog && dialog->isVisible());
}

void TestCrawlSettingsDialog::settingsLiveWithTheProject()
{
    MainWindowFixture f;
    f.ui().TextProjectName->setText(u"shop"_s);
    f.ui().TextStartURL->setText(u"http://shop.example/"_s);

    // Cancel keeps nothing; OK keeps what the fields say.
    QPointer<CrawlSettingsDialog> dialog = openDialog(f);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), u"Crawl Settings - shop"_s);
    numberField(dialog, u"host-delay"_s)->setText(u"900"_s);
    press(dialog, u"cmdCancel"_s);
    QTRY_VERIFY(!dialog);
    QVERIFY(f.window->crawlSettings().allDefault());
    dialog = openDialog(f);
    numberField(dialog, u"host-delay"_s)->setText(u"500"_s);
    dialog->findChild<QCheckBox*>(u"fragment-check"_s)->setChecked(false);
    dialog->findChild<QComboBox*>(u"render-javascript"_s)->setCurrentText(u"auto"_s);
    press(dialog, u"cmdOK"_s);
    QTRY_VERIFY(!dialog);

    // Saved beside the project file, whose bytes do not change with them.
    f.ui().MenuSave->trigger();
    QVERIFY(f.boxes.empty());
    QCOMPARE(contentOf(f.path(u"shop.settings"_s)),
             QByteArray("# Kestrow crawl settings: a line for each setting that differs from its default.\n"
                        "host-delay = 500\nfragment-check = no\nrender-javascript = auto\n"));
    QVERIFY(!contentOf(f.path(u"shop.ini"_s)).contains("host-delay"));

    // New forgets them; Load brings them back, and the dialog shows them.
    f.ui().MenuNew->trigger();
    QVERIFY(f.window->crawlSettings().allDefault());
    f.ui().MenuLoad->trigger();
    ProjectPicker* picker = f.window->projectPicker();
    auto* list = picker->findChild<QListWidget*>(u"ListProjects"_s);
    QCOMPARE(list->count(), 1); // the settings file is not a project
    list->setCurrentRow(0);
    QTest::mouseClick(picker->findChild<QPushButton*>(u"CommandOK"_s), Qt::LeftButton);
    QVERIFY(f.boxes.empty());
    QCOMPARE(f.window->crawlSettings().value(CrawlSetting::HostDelay), 500);
    dialog = openDialog(f);
    QCOMPARE(numberField(dialog, u"host-delay"_s)->text(), u"500"_s);
    QVERIFY(!dialog->findChild<QCheckBox*>(u"fragment-check"_s)->isChecked());

    // Restore Defaults fills the fields with the defaults; saved, the settings file goes.
    press(dialog, u"cmdDefaults"_s);
    QCOMPARE(numberField(dialog, u"host-delay"_s)->text(), u"0"_s);
    press(dialog, u"cmdOK"_s);
    QTRY_VERIFY(!dialog);
    f.answers = {QMessageBox::Ok}; // replace the project file
    f.ui().MenuSave->trigger();
    QVERIFY(!QFile::exists(f.path(u"shop.settings"_s)));

    // A damaged settings file: the project loads, with the defaults, and the warning says where and why.
    writeFile(f.path(u"shop.settings"_s), "host-delay = 500\nfragment-check = maybe\n");
    f.boxes.clear();
    f.ui().MenuLoad->trigger();
    picker = f.window->projectPicker();
    list = picker->findChild<QListWidget*>(u"ListProjects"_s);
    list->setCurrentRow(0);
    QTest::mouseClick(picker->findChild<QPushButton*>(u"CommandOK"_s), Qt::LeftButton);
    QCOMPARE(f.boxes.size(), size_t(1));
    QVERIFY2(f.boxes.front().text.endsWith(u"shop.settings: line 2: fragment-check takes yes or no"_s),
             qPrintable(f.boxes.front().text));
    QCOMPARE(f.ui().TextProjectName->text(), u"shop"_s);
    QVERIFY(f.window->crawlSettings().allDefault());
}

// A desktop where no secret store runs: the window keeps secrets for this session and says so where
// they are typed.
void TestCrawlSettingsDialog::withoutASecretStoreSecretsAreKeptForTheSession()
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrow-test-bus");
    MainWindowFixture f;
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->secretStore()->keepsAcrossSessions(), 10'000);
    if (bus.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    QPointer<CrawlSettingsDialog> dialog = openDialog(f);
    QVERIFY(dialog);
    const QString note = dialog->findChild<QLabel*>(u"access-store"_s)->text();
    QVERIFY2(note.startsWith(u"No secret store runs on this desktop ("_s) &&
                 note.endsWith(u"secrets are kept for this session only, and must be entered again after Kestrow "
                               u"is restarted."_s),
             qPrintable(note));
}

// The store cannot give a project's secrets (a locked keyring): the window says so, and saving the
// project keeps the store's entry and its name, rather than taking the secrets for none.
void TestCrawlSettingsDialog::secretsTheStoreCannotGiveAreNotDropped()
{
    MainWindowFixture f;
    auto store = std::make_unique<LockedStore>();
    LockedStore* locked = store.get();
    f.window->useSecretStore(std::move(store), u"Secrets are kept in the keyring."_s);
    writeFile(f.path(u"shop.ini"_s), "[ProjectName] = shop\r\n[StartURL] = http://shop.example/\r\n");
    const QByteArray settings = "access-user = alice\naccess-secrets = 0f3c9a7e-2b11-4d5e-9c3a-1e2f3a4b5c6d\n";
    writeFile(f.path(u"shop.settings"_s), settings);
    QVERIFY(!f.window->LoadProjectFile(f.path(u"shop.ini"_s)));
    QCOMPARE(f.boxes.size(), size_t(1));
    QVERIFY2(f.boxes.front().text.endsWith(u"the keyring is locked"_s), qPrintable(f.boxes.front().text));

    f.answers = {QMessageBox::Ok};
    f.ui().MenuSave->trigger();
    QVERIFY(contentOf(f.path(u"shop.settings"_s)).endsWith(settings));
    QVERIFY2(locked->changed.isEmpty(), qPrintable(locked->changed.join(u", "_s)));
}

QTEST_MAIN(TestCrawlSettingsDialog)
#include "tst_crawlsettingsdialog.moc"
