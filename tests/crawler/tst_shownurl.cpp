// A URL as the reports and the log show it: a password in its user information masked, whatever the
// URL looks like around it, and nothing else changed.
#include "web/ShownUrl.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestShownUrl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void masksThePassword_data();
    void masksThePassword();
    void startOfALongUrl_data();
    void startOfALongUrl();
};

void TestShownUrl::masksThePassword_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    const auto row = [](const char* name, const QString& url, const QString& shown) {
        QTest::newRow(name) << url << shown;
    };
    row("password", u"http://alice:secret@example.com/a"_s, u"http://alice:***@example.com/a"_s);
    row("https, port, query", u"https://alice:secret@example.com:8443/a?b=c#d"_s,
        u"https://alice:***@example.com:8443/a?b=c#d"_s);
    row("scheme in capitals", u"HTTP://alice:secret@example.com/"_s, u"HTTP://alice:***@example.com/"_s);
    row("empty password", u"http://alice:@example.com/"_s, u"http://alice:***@example.com/"_s);
    row("empty user", u"http://:secret@example.com/"_s, u"http://:***@example.com/"_s);
    row("encoded @ and : in the password", u"http://alice:s%40c%3Aret@example.com/"_s,
        u"http://alice:***@example.com/"_s);
    row("literal @ and : in the password", u"http://alice:s@c:ret@example.com/"_s, u"http://alice:***@example.com/"_s);
    row("encoded : in the user name", u"http://al%3Aice:secret@example.com/"_s, u"http://al%3Aice:***@example.com/"_s);
    row("no path", u"http://alice:secret@example.com"_s, u"http://alice:***@example.com"_s);
    row("query right after the host", u"http://alice:secret@example.com?q=1"_s, u"http://alice:***@example.com?q=1"_s);
    row("IPv6 host", u"http://alice:secret@[::1]:8080/"_s, u"http://alice:***@[::1]:8080/"_s);
    row("backslashes as a browser reads them", u"http:\\\\alice:secret@example.com\\a"_s,
        u"http:\\\\alice:***@example.com\\a"_s);
    row("scheme-relative", u"//alice:secret@example.com/"_s, u"//alice:***@example.com/"_s);
    row("blanks before", u"  http://alice:secret@example.com/"_s, u"  http://alice:***@example.com/"_s);
    // Nothing to mask: the URL comes back as it is.
    row("user without password", u"http://alice@example.com/"_s, u"http://alice@example.com/"_s);
    row("no user information", u"http://example.com/a"_s, u"http://example.com/a"_s);
    row("IPv6 host alone", u"http://[::1]:8080/a:b@c"_s, u"http://[::1]:8080/a:b@c"_s);
    row("@ in the path", u"http://example.com/a:b@c"_s, u"http://example.com/a:b@c"_s);
    row("@ in the query", u"http://example.com?u=a:b@c"_s, u"http://example.com?u=a:b@c"_s);
    row("@ in the fragment", u"http://example.com#a:b@c"_s, u"http://example.com#a:b@c"_s);
    row("port and @ in the path", u"http://example.com:80/x@y"_s, u"http://example.com:80/x@y"_s);
    row("no authority", u"mailto:alice:secret@example.com"_s, u"mailto:alice:secret@example.com"_s);
    row("empty", QString(), QString());
}

void TestShownUrl::masksThePassword()
{
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QCOMPARE(shownUrl(url), shown);
    QCOMPARE(shownUrl(url.toLatin1()), shown.toLatin1()); // the same on the bytes the URL table keeps
    QCOMPARE(shownUrl(shown), shown);                     // shown once is shown
}

void TestShownUrl::startOfALongUrl_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QByteArray>("start");
    const QByteArray longPath = "/" + QByteArray(1000, 'p');
    QTest::newRow("no password") << "http://h" + longPath << 12 << QByteArray("http://h/ppp");
    QTest::newRow("password within") << "http://a:secret@h" + longPath << 16 << QByteArray("http://a:***@h/p");
    // The "@" that ends the password lies past the start: the start shows none of it.
    QTest::newRow("password past the start")
        << "http://a:" + QByteArray(500, 's') + "@h/" << 20 << QByteArray("http://a:***@h/");
    QTest::newRow("cut in the mask") << QByteArray("http://a:secret@h/") << 11 << QByteArray("http://a:**");
    QTest::newRow("shorter than asked") << QByteArray("http://a:b@h/") << 100 << QByteArray("http://a:***@h/");
}

void TestShownUrl::startOfALongUrl()
{
    QFETCH(QByteArray, url);
    QFETCH(int, bytes);
    QFETCH(QByteArray, start);
    QCOMPARE(shownUrlStart(url, bytes), start);
}

QTEST_GUILESS_MAIN(TestShownUrl)
#include "tst_shownurl.moc"
