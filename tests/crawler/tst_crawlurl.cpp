// URL normalisation, the identity of URLs under the project's rules, and the crawl's scope.
#include "web/CrawlUrl.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCrawlUrl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolvesAndNormalisesLinks_data();
    void resolvesAndNormalisesLinks();
    void sameUrlUnderTheRules_data();
    void sameUrlUnderTheRules();
    void scope_data();
    void scope();
    void originKeepsTheHostWhole_data();
    void originKeepsTheHostWhole();
    void scopeTakesTheHostTheStartRedirectsTo();
};

void TestCrawlUrl::resolvesAndNormalisesLinks_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("keepQuery");
    QTest::addColumn<QString>("expected"); // empty: not a link to crawl

    const QString page = u"http://Example.COM:80/dir/page.html?x=1#top"_s;
    QTest::newRow("relative") << page << QString() << u"other.html"_s << false << u"http://example.com/dir/other.html"_s;
    QTest::newRow("dot segments") << page << QString() << u"../a/./b/../c"_s << false << u"http://example.com/a/c"_s;
    QTest::newRow("fragment dropped") << page << QString() << u"#section"_s << false << u"http://example.com/dir/page.html"_s;
    QTest::newRow("query dropped") << page << QString() << u"list?page=2"_s << false << u"http://example.com/dir/list"_s;
    QTest::newRow("query kept") << page << QString() << u"list?page=2#x"_s << true << u"http://example.com/dir/list?page=2"_s;
    QTest::newRow("empty query") << page << QString() << u"list?"_s << true << u"http://example.com/dir/list"_s;
    QTest::newRow("empty path") << page << QString() << u"HTTPS://Other.org:443"_s << false << u"https://other.org/"_s;
    QTest::newRow("port kept") << page << QString() << u"//example.com:8080/x"_s << false << u"http://example.com:8080/x"_s;
    QTest::newRow("base href") << page << u"/base/"_s << u"x.html"_s << false << u"http://example.com/base/x.html"_s;
    QTest::newRow("absolute base") << page << u"https://cdn.example.com/a/"_s << u"x.css"_s << false
                                   << u"https://cdn.example.com/a/x.css"_s;
    QTest::newRow("mailto") << page << QString() << u"mailto:a@example.com"_s << false << QString();
    QTest::newRow("javascript") << page << QString() << u"javascript:void(0)"_s << false << QString();
    QTest::newRow("ftp") << page << QString() << u"ftp://example.com/f"_s << false << QString();
    QTest::newRow("no host") << page << QString() << u"http:///x"_s << false << QString();
    QTest::newRow("spaces encoded") << page << QString() << u"a b.html"_s << false << u"http://example.com/dir/a%20b.html"_s;
    QTest::newRow("IPv6 literal") << page << QString() << u"http://[::1]:8080/a/../b"_s << false << u"http://[::1]:8080/b"_s;
    QTest::newRow("IPv6 literal, default port") << page << QString() << u"HTTP://[FE80::1]:80/"_s << false
                                                << u"http://[fe80::1]/"_s;
    QTest::newRow("relative on an IPv6 page") << u"http://[::1]:8080/dir/p.html"_s << QString() << u"q.html"_s << false
                                              << u"http://[::1]:8080/dir/q.html"_s;
}

void TestCrawlUrl::resolvesAndNormalisesLinks()
{
    QFETCH(QString, page);
    QFETCH(QString, base);
    QFETCH(QString, href);
    QFETCH(bool, keepQuery);
    QFETCH(QString, expected);
    const std::optional<QUrl> url = resolveLink(QUrl(page), base, href, {keepQuery, false});
    QCOMPARE(url ? QString::fromLatin1(url->toEncoded()) : QString(), expected);
}

void TestCrawlUrl::sameUrlUnderTheRules_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("keepQuery");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("same");
    QTest::newRow("case, insensitive server") << u"http://h/Page"_s << u"http://h/page"_s << false << false << true;
    QTest::newRow("case, sensitive server") << u"http://h/Page"_s << u"http://h/page"_s << false << true << false;
    QTest::newRow("queries dropped") << u"http://h/p?a=1"_s << u"http://h/p?a=2"_s << false << false << true;
    QTest::newRow("queries kept") << u"http://h/p?a=1"_s << u"http://h/p?a=2"_s << true << false << false;
    QTest::newRow("host case") << u"http://H.example/p"_s << u"http://h.example/p"_s << false << true << true;
    QTest::newRow("default port") << u"http://h:80/p"_s << u"http://h/p"_s << false << true << true;
    QTest::newRow("scheme differs") << u"http://h/p"_s << u"https://h/p"_s << false << false << false;
    QTest::newRow("escaped unreserved") << u"http://h/%7Euser"_s << u"http://h/~user"_s << false << true << true;
    QTest::newRow("empty port, repeated slashes") << u"http://h:///"_s << u"http://h/"_s << false << true << true;
    QTest::newRow("many slashes") << u"http://h///////"_s << u"http://h/"_s << false << true << true;
}

void TestCrawlUrl::sameUrlUnderTheRules()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, keepQuery);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, same);
    const UrlRules rules{keepQuery, caseSensitive};
    const auto first = normaliseUrl(QUrl(a), rules);
    const auto second = normaliseUrl(QUrl(b), rules);
    QVERIFY(first && second);
    QCOMPARE(urlKey(*first, rules) == urlKey(*second, rules), same);
    // A normalised URL normalises to itself.
    QCOMPARE(normaliseUrl(*first, rules), first);
    QCOMPARE(normaliseUrl(*second, rules), second);
}

void TestCrawlUrl::scope_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("inside");
    const QString start = u"http://www.example.com/docs/index.html"_s;
    QTest::newRow("same host") << start << QString() << false << u"http://www.example.com/other"_s << true;
    QTest::newRow("moved to https") << start << QString() << false << u"https://www.example.com/x"_s << true;
    QTest::newRow("other host") << start << QString() << false << u"http://example.com/x"_s << false;
    QTest::newRow("other port") << start << QString() << false << u"http://www.example.com:8080/x"_s << false;
    QTest::newRow("host case") << start << QString() << true << u"http://WWW.example.com/x"_s << true;
    const QString base = u"http://www.example.com/docs/"_s;
    QTest::newRow("under base") << start << base << false << u"http://www.example.com/docs/a/b"_s << true;
    QTest::newRow("under base over https") << start << base << false << u"https://www.example.com/docs/a"_s << true;
    QTest::newRow("outside base") << start << base << false << u"http://www.example.com/blog/"_s << false;
    QTest::newRow("base case, insensitive") << start << base << false << u"http://www.example.com/DOCS/a"_s << true;
    QTest::newRow("base case, sensitive") << start << base << true << u"http://www.example.com/DOCS/a"_s << false;
}

void TestCrawlUrl::scope()
{
    QFETCH(QString, start);
    QFETCH(QString, base);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, url);
    QFETCH(bool, inside);
    const UrlRules rules{false, caseSensitive};
    const CrawlScope scope(QUrl(start), QUrl(base), rules);
    QCOMPARE(scope.contains(*normaliseUrl(QUrl(url), rules)), inside);
}

void TestCrawlUrl::originKeepsTheHostWhole_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("origin");
    QTest::newRow("name") << u"HTTP://Example.COM/a"_s << u"http://example.com:80"_s;
    QTest::newRow("port") << u"https://example.com:8443/a"_s << u"https://example.com:8443"_s;
    QTest::newRow("IPv4") << u"http://127.0.0.1:8080/"_s << u"http://127.0.0.1:8080"_s;
    QTest::newRow("IPv6") << u"http://[::1]:8080/a"_s << u"http://[::1]:8080"_s;
    QTest::newRow("IPv6, default port") << u"https://[FE80::1]/"_s << u"https://[fe80::1]:443"_s;
}

void TestCrawlUrl::originKeepsTheHostWhole()
{
    QFETCH(QString, url);
    QFETCH(QString, origin);
    QCOMPARE(originOf(QUrl(url)), origin);
    // The origin is where robots.txt is fetched from: it must be a URL of its own.
    QVERIFY(QUrl(origin + u"/robots.txt"_s, QUrl::StrictMode).isValid());
}

void TestCrawlUrl::scopeTakesTheHostTheStartRedirectsTo()
{
    CrawlScope scope(QUrl(u"http://example.com/"_s), QUrl(), {});
    QVERIFY(!scope.contains(QUrl(u"https://www.example.com/a"_s)));
    scope.addHost(QUrl(u"https://www.example.com/"_s));
    QVERIFY(scope.contains(QUrl(u"https://www.example.com/a"_s)));
    QVERIFY(scope.contains(QUrl(u"http://example.com/b"_s)));
}

QTEST_GUILESS_MAIN(TestCrawlUrl)
#include "tst_crawlurl.moc"
