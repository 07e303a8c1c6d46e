// A project's login through the window: the Crawl Settings dialog's access, the secret store, and the
// engine (a fake one that records what it is given) started with it.
#include "MainWindowFixture.h"
#include "ui/CrawlSettingsDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <optional>

using namespace Qt::StringLiterals;

class TestMainWindowAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accessGoesToTheStoreAndTheEngineOnly();
};

// A project's login: its secrets go to the secret store and to the engine's standard input, never to
// the project file, the settings file, the engine's command line or its environment; saved, closed
// with New and loaded again, the project has them back from the store.
void TestMainWindowAccess::accessGoesToTheStoreAndTheEngineOnly()
{
    const QByteArray password = "pw-s3cret-1";
    const QByteArray token = "tok-s3cret-2";
    const QByteArray cookie = "cookie-s3cret-3";
    MainWindowFixture f;
    f.window->useSecretStore(sessionSecretStore(), u"Secrets are kept for this session only."_s);
    QVERIFY(QFile::copy(QStringLiteral(FAKE_ENGINE), f.path(u"KSW"_s)));
    QVERIFY(QFile::setPermissions(f.path(u"KSW"_s), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner));
    f.ui().TextProjectName->setText(u"members"_s);
    f.ui().TextStartURL->setText(u"http://shop.example/"_s);
    f.window->RefreshJobControls();

    f.ui().MenuCrawlSettings->trigger();
    QPointer<CrawlSettingsDialog> dialog = f.window->crawlSettingsDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel*>(u"access-store"_s)->text(), u"Secrets are kept for this session only."_s);
    dialog->findChild<QLineEdit*>(u"access-password"_s)->setText(QString::fromLatin1(password));
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"cmdOK"_s), Qt::LeftButton);
    QCOMPARE(f.boxes.size(), std::size_t(1)); // a password without a user
    QCOMPARE(f.boxes[0].text, u"A password needs a user name."_s);
    QCOMPARE(dialog->focusWidget(), dialog->findChild<QLineEdit*>(u"access-user"_s));
    dialog->findChild<QLineEdit*>(u"access-user"_s)->setText(u"alice"_s);
    dialog->findChild<QPlainTextEdit*>(u"access-headers"_s)->setPlainText(u"X-Token: "_s + QString::fromLatin1(token));
    dialog->findChild<QCheckBox*>(u"access-headers-secret"_s)->setChecked(true);
    dialog->findChild<QLineEdit*>(u"access-cookies"_s)->setText(u"sid="_s + QString::fromLatin1(cookie));
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"cmdOK"_s), Qt::LeftButton);
    QTRY_VERIFY(!dialog);

    f.boxes.clear();
    f.ui().CommandRunJob->click(); // answered OK
    QTRY_VERIFY(QFile::exists(f.path(u"fake-engine.stdin"_s)));
    const QByteArray handed = contentOf(f.path(u"fake-engine.stdin"_s));
    for (const QByteArray& secret : {password, token, cookie})
        QVERIFY2(handed.contains(secret), handed.constData());
    QVERIFY(handed.contains("user = alice\n"));
    const QByteArray arguments = contentOf(f.path(u"fake-engine.out"_s));
    QVERIFY(arguments.endsWith("\n--c=members.ini\n--access-from-stdin\n"));
    const QByteArray settingsFile = contentOf(f.path(u"members.settings"_s));
    QVERIFY(settingsFile.contains("access-user = alice\naccess-secrets = "));
    for (const QString& file :
         {u"members.ini"_s, u"members.settings"_s, u"fake-engine.out"_s, u"fake-engine.environment"_s}) {
        const QByteArray bytes = contentOf(f.path(file));
        for (const QByteArray& secret : {password, token, cookie})
            QVERIFY2(!bytes.contains(secret), qPrintable(file));
    }
    f.window->runMonitor().tick(); // the engine is gone: the window is given back
    QTRY_VERIFY(!f.window->isRunGoing());

    // New forgets the secrets; Load has them back from the store.
    f.ui().MenuNew->trigger();
    QVERIFY(f.window->accessSecrets().isEmpty());
    QVERIFY(!f.window->LoadProjectFile(f.path(u"members.ini"_s)));
    QTRY_COMPARE(f.window->accessSecrets().password, QString::fromLatin1(password));
    QCOMPARE(f.window->accessSecrets().cookies, u"sid="_s + QString::fromLatin1(cookie));

    // Saved under another name, the project gets an entry of its own, holding the same secrets.
    const auto keyIn = [&f](const QString& file) {
        const QByteArray text = contentOf(f.path(file));
        return QString::fromLatin1(text.mid(text.indexOf("access-secrets = ") + 17).trimmed());
    };
    f.ui().TextProjectName->setText(u"members copy"_s);
    f.ui().MenuSave->trigger();
    const QString original = keyIn(u"members.settings"_s);
    const QString copy = keyIn(u"members copy.settings"_s);
    QVERIFY(!copy.isEmpty() && copy != original);
    std::optional<IoResult<QByteArray>> copied;
    f.window->secretStore()->read(copy, [&copied](const IoResult<QByteArray>& read) { copied = read; });
    QTRY_VERIFY(copied.has_value());
    QVERIFY(copied->ok() && copied->value().contains(password));

    // Access taken away from the copy: its entry goes, and its settings file with it; the original's stay.
    f.ui().MenuCrawlSettings->trigger();
    dialog = f.window->crawlSettingsDialog();
    for (const QString& field : {u"access-user"_s, u"access-password"_s, u"access-cookies"_s})
        dialog->findChild<QLineEdit*>(field)->clear();
    dialog->findChild<QPlainTextEdit*>(u"access-headers"_s)->clear();
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"cmdOK"_s), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    const QString key = f.window->crawlSettings().access.secretsKey;
    QCOMPARE(key, copy); // the window's settings are the copy's, as last saved
    f.answers = {QMessageBox::Ok};
    f.ui().MenuSave->trigger();
    QVERIFY(!QFile::exists(f.path(u"members copy.settings"_s)));
    std::optional<IoResult<QByteArray>> gone;
    f.window->secretStore()->read(key, [&gone](const IoResult<QByteArray>& read) { gone = read; });
    QTRY_VERIFY(gone.has_value());
    QVERIFY(!gone->ok());
    QCOMPARE(keyIn(u"members.settings"_s), original);
    std::optional<IoResult<QByteArray>> kept;
    f.window->secretStore()->read(original, [&kept](const IoResult<QByteArray>& read) { kept = read; });
    QTRY_VERIFY(kept.has_value());
    QVERIFY(kept->ok());
}

QTEST_MAIN(TestMainWindowAccess)
#include "tst_mainwindowaccess.moc"
