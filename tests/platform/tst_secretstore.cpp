// The secret stores: what is written reads back, an entry removed or never written is an error that
// says so, and a store for this session keeps nothing for the next one. The desktop's store is the
// real Secret Service when the test runs inside with_secret_service.sh; without a session bus it says
// at once that it cannot keep secrets, which is how the window knows to offer the session's store.
#include "platform/SecretStore.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <optional>

using namespace Qt::StringLiterals;

class TestSecretStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsWhatIsWritten_data();
    void keepsWhatIsWritten();
    void desktopStoreWithoutAServiceSaysSo();
};

namespace {

// Waits for the store's answer.
template <typename Result>
std::optional<Result> answer(const std::function<void(std::function<void(const Result&)>)>& ask)
{
    std::optional<Result> got;
    ask([&got](const Result& result) { got = result; });
    [[maybe_unused]] const bool answered = QTest::qWaitFor([&got] { return got.has_value(); }, 10'000);
    return got;
}

IoResult<QByteArray> readEntry(SecretStore& store, const QString& key)
{
    const auto got = answer<IoResult<QByteArray>>([&](auto done) { store.read(key, done); });
    return got ? *got : IoResult<QByteArray>(IoError{key, u"no answer"_s});
}

IoStatus writeEntry(SecretStore& store, const QString& key, const QByteArray& secret)
{
    const auto got = answer<IoStatus>([&](auto done) { store.write(key, secret, done); });
    return got ? *got : IoStatus(IoError{key, u"no answer"_s});
}

IoStatus removeEntry(SecretStore& store, const QString& key)
{
    const auto got = answer<IoStatus>([&](auto done) { store.remove(key, done); });
    return got ? *got : IoStatus(IoError{key, u"no answer"_s});
}

} // namespace

void TestSecretStore::keepsWhatIsWritten_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::newRow("this session's") << false;
    if (qEnvironmentVariableIsSet("KESTROW_SECRET_SERVICE"))
        QTest::newRow("the desktop's") << true;
}

void TestSecretStore::keepsWhatIsWritten()
{
    QFETCH(bool, desktop);
    const std::unique_ptr<SecretStore> store = desktop ? desktopSecretStore() : sessionSecretStore();
    QCOMPARE(store->keepsAcrossSessions(), desktop);
    const QString key = u"test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    static const char bytes[] = "password = p\xc3\xa4ss\nheader = X-Token: 1\n\0and after a zero";
    const QByteArray secret(bytes, sizeof bytes - 1);

    const IoResult<QByteArray> missing = readEntry(*store, key);
    QVERIFY(!missing.ok());
    QVERIFY(missing.error().reason.startsWith(u"the secrets cannot be read: "_s));

    const IoStatus written = writeEntry(*store, key, secret);
    QVERIFY2(!written, written ? qPrintable(written->describe()) : "");
    const IoResult<QByteArray> read = readEntry(*store, key);
    QVERIFY2(read.ok(), read.ok() ? "" : qPrintable(read.error().describe()));
    QCOMPARE(read.value(), secret);

    QVERIFY(!writeEntry(*store, key, "replaced"));
    QCOMPARE(readEntry(*store, key).value(), QByteArray("replaced"));
    QVERIFY(!removeEntry(*store, key));
    QVERIFY(!readEntry(*store, key).ok());
    QVERIFY(!removeEntry(*store, key)); // already gone: no failure
}

void TestSecretStore::desktopStoreWithoutAServiceSaysSo()
{
    if (qEnvironmentVariableIsSet("KESTROW_SECRET_SERVICE"))
        QSKIP("runs without a session bus (the plain run of this test)");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrow-test-bus");
    const std::unique_ptr<SecretStore> store = desktopSecretStore();
    const IoStatus written = writeEntry(*store, u"test-nowhere"_s, "secret");
    QVERIFY(written);
    QVERIFY2(written->reason.startsWith(u"the secrets cannot be stored: "_s), qPrintable(written->reason));
}

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
