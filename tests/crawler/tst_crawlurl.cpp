// URL normalisation, the identity of URLs under the project's rules, the crawl's scope, and what
// stands for a link too long to check.
#include "web/CrawlUrl.h"
#include "web/HtmlPage.h"
#include "web/LocalAddress.h"
#include "web/SimpleLink.h"
#include "web/TooLongLink.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCrawlUrl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolvesAndNormalisesLinks_data();
    void resolvesAndNormalisesLinks();
    void bytesResolveAsQUrlDoes();
    void sameUrlUnderTheRules_data();
    void sameUrlUnderTheRules();
    void scope_data();
    void scope();
    void originKeepsTheHostWhole_data();
    void originKeepsTheHostWhole();
    void scopeTakesTheHostTheStartRedirectsTo();
    void localHosts_data();
    void localHosts();
    void tooLongLinks_data();
    void tooLongLinks();
};

void TestCrawlUrl::resolvesAndNormalisesLinks_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("keepQuery");
    QTest::addColumn<QString>("expected"); // empty: not a link to crawl

    const QString page = u"http://Example.COM:80/dir/page.html?x=1#top"_s;
    QTest::newRow("relative") << page << QString() << u"other.html"_s << false
                              << u"http://example.com/dir/other.html"_s;
    QTest::newRow("dot segments") << page << QString() << u"../a/./b/../c"_s << false << u"http://example.com/a/c"_s;
    QTest::newRow("fragment dropped") << page << QString() << u"#section"_s << false
                                      << u"http://example.com/dir/page.html"_s;
    QTest::newRow("query dropped") << page << QString() << u"list?page=2"_s << false
                                   << u"http://example.com/dir/list"_s;
    QTest::newRow("query kept") << page << QString() << u"list?page=2#x"_s << true
                                << u"http://example.com/dir/list?page=2"_s;
    QTest::newRow("empty query") << page << QString() << u"list?"_s << true << u"http://example.com/dir/list"_s;
    QTest::newRow("empty path") << page << QString() << u"HTTPS://Other.org:443"_s << false << u"https://other.org/"_s;
    QTest::newRow("port kept") << page << QString() << u"//example.com:8080/x"_s << false
                               << u"http://example.com:8080/x"_s;
    QTest::newRow("base href") << page << u"/base/"_s << u"x.html"_s << false << u"http://example.com/base/x.html"_s;
    QTest::newRow("absolute base") << page << u"https://cdn.example.com/a/"_s << u"x.css"_s << false
                                   << u"https://cdn.example.com/a/x.css"_s;
    QTest::newRow("mailto") << page << QString() << u"mailto:a@example.com"_s << false << QString();
    QTest::newRow("javascript") << page << QString() << u"javascript:void(0)"_s << false << QString();
    QTest::newRow("ftp") << page << QString() << u"ftp://example.com/f"_s << false << QString();
    QTest::newRow("no host") << page << QString() << u"http:///x"_s << false << QString();
    QTest::newRow("spaces encoded") << page << QString() << u"a b.html"_s << false
                                    << u"http://example.com/dir/a%20b.html"_s;
    QTest::newRow("IPv6 literal") << page << QString() << u"http://[::1]:8080/a/../b"_s << false
                                  << u"http://[::1]:8080/b"_s;
    QTest::newRow("IPv6 literal, default port")
        << page << QString() << u"HTTP://[FE80::1]:80/"_s << false << u"http://[fe80::1]/"_s;
    QTest::newRow("relative on an IPv6 page")
        << u"http://[::1]:8080/dir/p.html"_s << QString() << u"q.html"_s << false << u"http://[::1]:8080/dir/q.html"_s;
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
    // The same from the page's URL as the crawl holds it: normalised and encoded.
    const QByteArray encodedPage = normaliseUrl(QUrl(page), {true, false})->toEncoded();
    const std::optional<QByteArray> encoded = resolveLinkEncoded(encodedPage, base, href, {keepQuery, false});
    QCOMPARE(encoded ? QString::fromLatin1(*encoded) : QString(), expected);
}

// Links resolved on their bytes give what QUrl gives, for links made up of pieces that matter to
// URL parsing: dot segments, empty segments, schemes, hosts, ports, queries, fragments, escapes
// and characters QUrl encodes.
void TestCrawlUrl::bytesResolveAsQUrlDoes()
{
    const QStringList pages = {u"http://example.com/dir/page.html"_s, u"https://h.example:8443/a/b/"_s,
                               u"http://127.0.0.1:8080/"_s, u"http://h.example/x?q=1"_s, u"http://h.example/a%20b/c"_s};
    const QStringList bases = {QString(),       u"/base/"_s, u"../up/"_s,   u"https://cdn.example/a/"_s,
                               u"//other/x/"_s, u"?q"_s,     u"mailto:x"_s, u"b%41se/"_s};
    // Pieces of plain links, and pieces that the byte way must leave to QUrl or get right.
    const QStringList plain = {
        u"/"_s,      u"."_s,      u".."_s, u"a"_s, u"Bc"_s, u"x.html"_s, u"?"_s,
        u"="_s,      u"&"_s,      u"#"_s,  u"-"_s, u"_"_s,  u"~"_s,      u"http://Host.Example"_s,
        u"//h:80"_s, u"//h:443"_s};
    const QStringList odd = {u"//"_s,
                             u":"_s,
                             u"@"_s,
                             u"http:"_s,
                             u"HTTPS:"_s,
                             u"//h:08"_s,
                             u"//h:"_s,
                             u"//1.2.3.4"_s,
                             u"//1.2.3"_s,
                             u"//010.1.1.1"_s,
                             u"//xn--bcher-kva.example"_s,
                             u"//a_b"_s,
                             u"//a--b.c"_s,
                             u"//-a.b"_s,
                             u"//a.b."_s,
                             u"//u@h"_s,
                             u"//[::1]"_s,
                             u"%7E"_s,
                             u"%2f"_s,
                             u"%"_s,
                             u" "_s,
                             u"\u00e9"_s,
                             u";"_s,
                             u"!"_s,
                             u"'"_s,
                             u"("_s,
                             u"*"_s,
                             u"+"_s,
                             u","_s,
                             u"$"_s,
                             u"mailto:"_s,
                             u"javascript:"_s,
                             u"ftp:"_s,
                             u"a+b-c.d:"_s,
                             u"1a:"_s,
                             u"["_s,
                             u"]"_s,
                             u"\\"_s,
                             u"|"_s,
                             u"\t"_s,
                             u"{"_s};
    QRandomGenerator random(10);
    int simple = 0;
    int withoutBase = 0;
    const int cases = 20000;
    for (int i = 0; i < cases; ++i) {
        const QByteArray page = pages[random.bounded(int(pages.size()))].toLatin1();
        const QString base = bases[random.bounded(int(bases.size()))];
        QString href;
        for (int n = random.bounded(1, 7); n > 0; --n) {
            const QStringList& pieces = random.bounded(6) == 0 ? odd : plain;
            href += pieces[random.bounded(int(pieces.size()))];
        }
        const UrlRules rules{random.bounded(2) == 1, false};
        const std::optional<QUrl> viaQUrl = resolveLink(QUrl::fromEncoded(page), base, href, rules);
        const QByteArray expected = viaQUrl ? viaQUrl->toEncoded(QUrl::FullyEncoded) : QByteArray();
        const std::optional<QByteArray> encoded = resolveLinkEncoded(page, base, href, rules);
        QVERIFY2(encoded.value_or(QByteArray()) == expected,
                 qPrintable(u"page "_s + QString::fromLatin1(page) + u" base " + base + u" href " + href + u": " +
                            QString::fromLatin1(encoded.value_or("nothing")) + u" instead of " +
                            QString::fromLatin1(expected)));
        QByteArray bytes;
        const SimpleLink kind = resolveSimpleLink(page, href, rules.keepQuery, &bytes);
        withoutBase += base.isEmpty() ? 1 : 0;
        if (kind != SimpleLink::Unhandled && base.isEmpty()) {
            ++simple;
            QCOMPARE(kind == SimpleLink::Url ? bytes : QByteArray(), expected);
        }
    }
    // The byte way must take a fair share of these, or it is not being tried.
    QVERIFY2(simple > withoutBase / 4, qPrintable(QString::number(simple) + u" of "_s + QString::number(withoutBase)));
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

// Whether a URL's server is on this machine or the local network (the engine asks only other servers
// to compress their answers).
void TestCrawlUrl::localHosts_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("local");
    QTest::newRow("loopback") << QByteArray("http://127.0.0.1:8080/x") << QByteArray("127.0.0.1") << true;
    QTest::newRow("other loopback") << QByteArray("http://127.0.0.2/") << QByteArray("127.0.0.2") << true;
    QTest::newRow("localhost") << QByteArray("http://LocalHost/") << QByteArray("localhost") << true;
    QTest::newRow("under localhost") << QByteArray("http://a.localhost.") << QByteArray("a.localhost.") << true;
    QTest::newRow("private 10") << QByteArray("http://10.1.2.3/") << QByteArray("10.1.2.3") << true;
    QTest::newRow("private 172.16") << QByteArray("http://172.31.0.1/") << QByteArray("172.31.0.1") << true;
    QTest::newRow("public 172.32") << QByteArray("http://172.32.0.1/") << QByteArray("172.32.0.1") << false;
    QTest::newRow("private 192.168") << QByteArray("https://u:p@192.168.1.1:443/") << QByteArray("192.168.1.1") << true;
    QTest::newRow("link-local") << QByteArray("http://169.254.9.9/") << QByteArray("169.254.9.9") << true;
    QTest::newRow("public") << QByteArray("http://93.184.216.34/") << QByteArray("93.184.216.34") << false;
    QTest::newRow("name") << QByteArray("https://example.com/a?b#c") << QByteArray("example.com") << false;
    QTest::newRow("user at name") << QByteArray("http://127.0.0.1@example.com/") << QByteArray("example.com") << false;
    QTest::newRow("v6 loopback") << QByteArray("http://[::1]:8080/") << QByteArray("[::1]") << true;
    QTest::newRow("v6 unique local") << QByteArray("http://[fd00::5]/") << QByteArray("[fd00::5]") << true;
    QTest::newRow("v6 link-local") << QByteArray("http://[FE80::1]/") << QByteArray("[fe80::1]") << true;
    QTest::newRow("v6 mapped v4") << QByteArray("http://[::ffff:127.0.0.1]/") << QByteArray("[::ffff:127.0.0.1]")
                                  << true;
    QTest::newRow("v6 public") << QByteArray("http://[2001:db8::1]/") << QByteArray("[2001:db8::1]") << false;
    QTest::newRow("no host") << QByteArray("no-scheme") << QByteArray() << false;
}

void TestCrawlUrl::localHosts()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, host);
    QFETCH(bool, local);
    QCOMPARE(hostOfUrl(url), host);
    QCOMPARE(isLocalAddress(host), local);
}

void TestCrawlUrl::tooLongLinks_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("text"); // empty: not a link to crawl
    const QByteArray page = "http://alice:secret@example.com/dir/page.html";
    const QByteArray tail(MaxLinkLength, 'a');
    const auto characters = [](qsizetype count) -> QByteArray {
        return "... [" + QByteArray::number(count) + " characters]";
    };
    QTest::newRow("relative, resolved with the page's password masked")
        << page << "x/" + tail + "?q"
        << "http://alice:***@example.com/dir/x/" + QByteArray(65, 'a') + characters(MaxLinkLength + 4);
    QTest::newRow("absolute, query kept, fragment dropped")
        << page << "http://o.example/?" + tail.left(10) + "#f" + tail.left(MaxLinkLength - 7)
        << "http://o.example/?" + tail.left(10) + characters(MaxLinkLength + 23);
    QTest::newRow("password past what is shown")
        << QByteArray("http://example.com/") << "http://bob:" + tail + "@o.example/p"
        << "http://bob:***@o.example/p" + characters(MaxLinkLength + 23);
    // A cut leaves no half escape, nor half of a character's escapes.
    QTest::newRow("references decoded, a cut character left out")
        << QByteArray("http://example.com/") << "/&amp;" + QByteArray(76, 'b') + "%C3%A9%C3%A9" + tail
        << "http://example.com/&" + QByteArray(76, 'b') + characters(MaxLinkLength + 94);
    QTest::newRow("a whole character kept")
        << QByteArray("http://example.com/") << "/" + QByteArray(75, 'b') + "%C3%A9" + tail
        << "http://example.com/" + QByteArray(75, 'b') + "%C3%A9" + characters(MaxLinkLength + 82);
    QTest::newRow("characters counted, not bytes")
        << QByteArray("http://example.com/") << "/\xc3\xa9" + tail
        << "http://example.com/%C3%A9" + QByteArray(75, 'a') + characters(MaxLinkLength + 2);
    QTest::newRow("data URL") << page << "data:image/png;base64," + tail << QByteArray();
    QTest::newRow("javascript") << page << "javascript:" + tail << QByteArray();
}

void TestCrawlUrl::tooLongLinks()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, text);
    const std::optional<TooLongLink> link = tooLongLink(page, QString(), written, UrlRules{});
    QCOMPARE(link ? link->text : QByteArray(), text);
    if (link)
        QVERIFY(link->text.contains(' ')); // never a URL the crawl keeps
}

QTEST_GUILESS_MAIN(TestCrawlUrl)
#include "tst_crawlurl.moc"
