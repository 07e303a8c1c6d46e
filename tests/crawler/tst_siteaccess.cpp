// Where a site's access goes: each grant to the URLs under its prefix (scheme, host, port and path at
// a segment's boundary), the longest prefix first, and a cookies.txt cookie only within its own
// domain, path and secure flag on the Start URL's server; expired cookies and other servers get none.
#include "web/SiteAccess.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSiteAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grantsGoUnderTheirPrefix_data();
    void grantsGoUnderTheirPrefix();
    void cookiesKeepTheirAttributes_data();
    void cookiesKeepTheirAttributes();
};

namespace {

const QUrl Start(u"http://site.example/start.html"_s);

const QByteArray Grants = "user = alice\npassword = secret\n"
                          "[http://127.0.0.1:8080/members/]\nheader = X-Members: 1\n"
                          "[http://127.0.0.1:8080/members/board/]\nheader = X-Board: 1\n";

} // namespace

void TestSiteAccess::grantsGoUnderTheirPrefix_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("header"); // the grant's first header, "user" for the start's, empty for none
    QTest::newRow("start page") << QByteArray("http://site.example/") << QByteArray("user");
    QTest::newRow("default port written") << QByteArray("http://site.example:80/a") << QByteArray("user");
    QTest::newRow("another scheme") << QByteArray("https://site.example/") << QByteArray();
    QTest::newRow("another port") << QByteArray("http://site.example:8080/") << QByteArray();
    QTest::newRow("a longer host") << QByteArray("http://site.example.evil/") << QByteArray();
    QTest::newRow("a subdomain") << QByteArray("http://www.site.example/") << QByteArray();
    QTest::newRow("under a prefix") << QByteArray("http://127.0.0.1:8080/members/a") << QByteArray("X-Members: 1");
    QTest::newRow("the longer prefix wins")
        << QByteArray("http://127.0.0.1:8080/members/board/x") << QByteArray("X-Board: 1");
    QTest::newRow("not at a boundary") << QByteArray("http://127.0.0.1:8080/membership") << QByteArray();
    QTest::newRow("above the prefix") << QByteArray("http://127.0.0.1:8080/") << QByteArray();
    QTest::newRow("climbing out") << QByteArray("http://127.0.0.1:8080/members/../admin") << QByteArray();
}

void TestSiteAccess::grantsGoUnderTheirPrefix()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, header);
    SiteAccess access(Start);
    QVERIFY(!access.addAccessText(Grants));
    const AccessGrant* grant =
        access.grantFor(QUrl(QString::fromLatin1(url)).adjusted(QUrl::NormalizePathSegments).toEncoded());
    if (header.isEmpty()) {
        QVERIFY(!grant);
    } else if (header == "user") {
        QVERIFY(grant);
        QCOMPARE(grant->user, QByteArray("alice"));
    } else {
        QVERIFY(grant);
        QCOMPARE(grant->headers.value(0), header);
        QVERIFY(grant->user.isEmpty());
    }
    // What the log may say names the prefixes, never a value.
    const QString described = access.describe().join(u'\n');
    QVERIFY(!described.contains(u"secret"_s) && !described.contains(u"X-Members"_s));
    QVERIFY2(described.contains(u"http://site.example:80/: Basic authentication"_s), qPrintable(described));
}

void TestSiteAccess::cookiesKeepTheirAttributes_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("cookies");
    QTest::newRow("the host") << QByteArray("http://site.example/") << QByteArray("typed=1; host=1; sub=1");
    QTest::newRow("a path of its own") << QByteArray("http://site.example/docs/x")
                                       << QByteArray("typed=1; host=1; sub=1; docs=1");
    QTest::newRow("a path not at a boundary")
        << QByteArray("http://site.example/docsx") << QByteArray("typed=1; host=1; sub=1");
    QTest::newRow("secure only over https, another server") << QByteArray("https://site.example/") << QByteArray();
    QTest::newRow("a subdomain is another server") << QByteArray("http://www.site.example/") << QByteArray();
    QTest::newRow("another host") << QByteArray("http://other.example/") << QByteArray();
}

void TestSiteAccess::cookiesKeepTheirAttributes()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, cookies);
    SiteAccess access(Start);
    QVERIFY(!access.addAccessText("cookie = typed=1\n"));
    const qint64 now = 1'800'000'000;
    const QByteArray file = "# Netscape HTTP Cookie File\n"
                            "site.example\tFALSE\t/\tFALSE\t0\thost\t1\n"
                            "#HttpOnly_.site.example\tTRUE\t/\tFALSE\t1900000000\tsub\t1\n"
                            "site.example\tFALSE\t/docs\tFALSE\t0\tdocs\t1\r\n"
                            "site.example\tFALSE\t/\tTRUE\t0\tsecure\t1\n"
                            "site.example\tFALSE\t/\tFALSE\t1700000000\texpired\t1\n"
                            "other.example\tFALSE\t/\tFALSE\t0\tother\t1\n";
    QVERIFY(!access.addCookieFile(file, now));
    QCOMPARE(access.cookiesFor(url), cookies);
    QVERIFY(access.addCookieFile("site.example\tFALSE\t/\tFALSE\t0\tbad cookie\n", now));
}

QTEST_GUILESS_MAIN(TestSiteAccess)
#include "tst_siteaccess.moc"
