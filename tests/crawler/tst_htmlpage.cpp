// Link extraction from HTML: which elements give links, their kinds and texts, de-duplication, the
// title, <base href>, robots meta tags and X-Robots-Tag headers, and character sets.
#include "web/HtmlPage.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;

class TestHtmlPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void extractsLinksWithKindsAndTexts();
    void robotsDirectives_data();
    void robotsDirectives();
    void robotsHeader_data();
    void robotsHeader();
    void decodesDeclaredCharsets();
    void survivesDeepNestingAndGarbage();
};

void TestHtmlPage::extractsLinksWithKindsAndTexts()
{
    const QByteArray html = R"(<!DOCTYPE html><html><head><title>  The
        Title </title><base href="/root/"><link rel="stylesheet" href="s.css"></head><body>
        <a href=" a.html ">First <b>link</b></a>
        <a href="a.html">same target again</a>
        <a href="n.html">outer <a href="m.html">nested</a></a>
        <a name="anchor-only">no href</a>
        <a href="p.html"><img src="i.png" alt="Picture"></a>
        <map><area href="area.html" alt="x"></map>
        <frameset><frame src="f.html"></frameset><iframe src="if.html"></iframe>
        <script src="j.js"></script>
        </body></html>)";
    const HtmlPage page = parseHtmlPage(html, {}, "kestrow");
    QCOMPARE(page.title, u"The Title"_s);
    QCOMPARE(page.baseHref, u"/root/"_s);
    QStringList found;
    for (const PageLink& link : page.links)
        found << QString::number(int(link.kind)) + u' ' + link.href + u" [" + link.text + u']';
    const QStringList expected = {
        u"2 s.css []"_s,          u"0 a.html [First link]"_s, u"0 n.html [outer]"_s,
        u"0 m.html [nested]"_s,   u"0 p.html [Picture]"_s,    u"2 i.png [Picture]"_s,
        u"0 area.html []"_s,      u"1 if.html []"_s,          u"2 j.js []"_s,
    };
    QCOMPARE(found, expected);

    const HtmlPage frames =
        parseHtmlPage("<html><frameset><frame src=\"left.html\"><frame src=\"right.html\"></frameset></html>", {}, "");
    QCOMPARE(frames.links.size(), size_t(2));
    QCOMPARE(frames.links.at(1).kind, LinkKind::Frame);
}

void TestHtmlPage::robotsDirectives_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("noindex");
    QTest::addColumn<bool>("nofollow");
    QTest::newRow("none given") << QByteArray("<meta name=\"description\" content=\"noindex\">") << false << false;
    QTest::newRow("noindex") << QByteArray("<meta name=\"robots\" content=\"noindex\">") << true << false;
    QTest::newRow("both, case") << QByteArray("<META NAME=\"Robots\" CONTENT=\"NoIndex , NOFOLLOW\">") << true << true;
    QTest::newRow("none") << QByteArray("<meta name=\"robots\" content=\"none\">") << true << true;
    QTest::newRow("own name") << QByteArray("<meta name=\"kestrow\" content=\"nofollow\">") << false << true;
    QTest::newRow("other bot") << QByteArray("<meta name=\"otherbot\" content=\"noindex\">") << false << false;
    QTest::newRow("merged") << QByteArray("<meta name=\"robots\" content=\"noindex\"><meta name=\"robots\" content=\"nofollow\">")
                            << true << true;
}

void TestHtmlPage::robotsDirectives()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, noindex);
    QFETCH(bool, nofollow);
    const HtmlPage page = parseHtmlPage("<html><head>" + head + "</head><body></body></html>", {}, "kestrow");
    QCOMPARE(page.robots.noindex, noindex);
    QCOMPARE(page.robots.nofollow, nofollow);
}

void TestHtmlPage::robotsHeader_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("noindex");
    QTest::addColumn<bool>("nofollow");
    QTest::newRow("plain") << QByteArray("noindex, nofollow") << true << true;
    QTest::newRow("none") << QByteArray("NONE") << true << true;
    QTest::newRow("for us") << QByteArray("Kestrow: noindex") << true << false;
    QTest::newRow("for another bot") << QByteArray("otherbot: noindex") << false << false;
    QTest::newRow("directive with a value") << QByteArray("unavailable_after: 2030-01-01, nofollow") << false << true;
}

void TestHtmlPage::robotsHeader()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, noindex);
    QFETCH(bool, nofollow);
    const RobotsDirectives directives = parseRobotsHeader(value, "kestrow");
    QCOMPARE(directives.noindex, noindex);
    QCOMPARE(directives.nofollow, nofollow);
}

void TestHtmlPage::decodesDeclaredCharsets()
{
    const QByteArray latin1 = "<html><head><title>Caf\xe9</title></head></html>";
    QCOMPARE(parseHtmlPage(latin1, "ISO-8859-1", "").title, QString::fromUtf8("Caf\xc3\xa9"));
    const QByteArray declared = "<html><head><meta charset=\"windows-1252\"><title>\x93Quoted\x94</title></head></html>";
    QCOMPARE(parseHtmlPage(declared, {}, "").title, QString::fromUtf8("\xe2\x80\x9cQuoted\xe2\x80\x9d"));
    const QByteArray utf8 = "<html><head><title>Caf\xc3\xa9</title></head></html>";
    QCOMPARE(parseHtmlPage(utf8, {}, "").title, QString::fromUtf8("Caf\xc3\xa9"));
}

void TestHtmlPage::survivesDeepNestingAndGarbage()
{
    // Nesting this deep would hold the HTML5 parser for minutes; the linear scan takes over.
    QByteArray deep = "<title>Deep &amp; far</title><meta name=robots content=nofollow>";
    for (int i = 0; i < 200'000; ++i)
        deep += "<div>";
    deep += "<a href=\"deep.html?a=1&amp;b=2\">deep</a><!-- <a href=\"commented.html\"> --><img src='i.png'>";
    QElapsedTimer clock;
    clock.start();
    const HtmlPage page = parseHtmlPage(deep, {}, "");
    QVERIFY2(clock.elapsed() < 5000, "a deeply nested page took too long");
    QCOMPARE(page.links.size(), size_t(2));
    QCOMPARE(page.links.front().href, u"deep.html?a=1&b=2"_s);
    QCOMPARE(page.links.back().kind, LinkKind::Resource);
    QVERIFY(page.robots.nofollow);
    QCOMPARE(page.title, u"Deep & far"_s);

    const char bytes[] = "\x00\xff<a href='x'\x01>\xfe";
    const HtmlPage garbage = parseHtmlPage(QByteArray(bytes, sizeof bytes - 1), {}, "");
    QCOMPARE(garbage.links.size(), size_t(1));
}

QTEST_GUILESS_MAIN(TestHtmlPage)
#include "tst_htmlpage.moc"
