// What a link says beyond its address: the relation a <link> or a Link header names, and whether a
// subresource of a secure page is mixed content, active or passive, as browsers judge it.
#include "web/LinkHeader.h"
#include "web/LinkRelations.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The first and last tests are tables, run once per row; the middle one checks how a relation and
// its language survive being carried in a single text. Results are compared as names or joined
// strings, so that a failed row can be read without knowing the enum numbers.
class TestLinkRelations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mixedContent_data();
    void mixedContent();
    void relationOfALinkElement();
    void linkHeader_data();
    void linkHeader();
};

void TestLinkRelations::mixedContent_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<HtmlElement>("element");
    QTest::addColumn<QString>("rel");
    // Empty where the link is not mixed content at all.
    QTest::addColumn<QString>("expected");
    const QByteArray https = "https://example.com/";
    const QByteArray http = "http://cdn.example.com/x";
    QTest::newRow("script") << https << http << HtmlElement::Script << QString() << u"active"_s;
    QTest::newRow("iframe") << https << http << HtmlElement::Iframe << QString() << u"active"_s;
    QTest::newRow("form") << https << http << HtmlElement::Form << QString() << u"active"_s;
    // The capital S checks that relations are matched whatever their case.
    QTest::newRow("style sheet") << https << http << HtmlElement::Link << u"Stylesheet"_s << u"active"_s;
    QTest::newRow("module preload") << https << http << HtmlElement::Link << u"modulepreload"_s << u"active"_s;
    QTest::newRow("image") << https << http << HtmlElement::Img << QString() << u"passive"_s;
    QTest::newRow("video source") << https << http << HtmlElement::Source << QString() << u"passive"_s;
    // The relation is a list of words; "icon" as the second of them is enough.
    QTest::newRow("icon") << https << http << HtmlElement::Link << u"shortcut icon"_s << u"passive"_s;
    QTest::newRow("a link to follow") << https << http << HtmlElement::A << QString() << QString();
    QTest::newRow("canonical names a page") << https << http << HtmlElement::Link << u"canonical"_s << QString();
    // The text runs on past the relation into a second attribute, quotes included. It must still
    // be read as an alternate, which loads nothing into the page.
    QTest::newRow("alternate with a language")
        << https << http << HtmlElement::Link << u"alternate\" hreflang=\"de"_s << QString();
    // Mixed content takes both a secure page and an insecure target. This row and the next each
    // take away one half from the "script" row, which is otherwise active.
    QTest::newRow("page over http") << QByteArray("http://example.com/") << http << HtmlElement::Script << QString()
                                    << QString();
    QTest::newRow("target over https") << https << QByteArray("https://cdn.example.com/x") << HtmlElement::Script
                                       << QString() << QString();
    // Schemes are compared without regard to case: otherwise the page would not count as secure
    // and the result would be empty.
    QTest::newRow("scheme in capitals") << QByteArray("HTTPS://example.com/") << QByteArray("HTTP://cdn/x")
                                        << HtmlElement::Img << QString() << u"passive"_s;
}

void TestLinkRelations::mixedContent()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, target);
    QFETCH(HtmlElement, element);
    QFETCH(QString, rel);
    QFETCH(QString, expected);
    QCOMPARE(mixedContentName(mixedContentOf(page, target, element, rel.toUtf8())), expected);
}

void TestLinkRelations::relationOfALinkElement()
{
    // A round trip: linkElementText() packs relation and language into one text, and
    // linkRelationOf() takes them apart again. "Alternate" is recognised despite its capital,
    // while "de-CH" keeps its own.
    const LinkRelation alternate =
        linkRelationOf(HtmlElement::Link, linkElementText(u"Alternate"_s, u"de-CH"_s).toUtf8());
    QVERIFY(alternate.alternate && !alternate.canonical);
    QCOMPARE(alternate.hreflang, QByteArray("de-CH"));
    // Two blanks between the words must not hide the second one.
    const LinkRelation canonical = linkRelationOf(HtmlElement::Link, "noopener  canonical");
    QVERIFY(canonical.canonical && canonical.hreflang.isEmpty());
    // Only a <link> says a relation this way; an anchor's text is its text.
    QVERIFY(!linkRelationOf(HtmlElement::A, "canonical").canonical);
    // A word has to match whole, not just begin with the relation's name.
    QVERIFY(!linkRelationOf(HtmlElement::Link, "canonicalx").canonical);
    // A feed is an alternate without a language: it names no page the crawl reads.
    QVERIFY(alternate.namesPage() && canonical.namesPage());
    // Here the relation and the language are passed separately, without the packed text.
    QVERIFY(!linkRelation("alternate", {}).namesPage());
}

void TestLinkRelations::linkHeader_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("links"); // target|rel|hreflang
    QTest::newRow("canonical") << QByteArray("<https://example.com/a>; rel=\"canonical\"")
                               << QStringList{u"https://example.com/a|canonical|"_s};
    // A comma starts the next link, a semicolon the next parameter. Values need no quotes, and a
    // parameter that is not asked for, as=style, is passed over.
    QTest::newRow("several, token values")
        << QByteArray("</s.css>; rel=preload; as=style, </de/>; rel=alternate; hreflang=de")
        << QStringList{u"/s.css|preload|"_s, u"/de/|alternate|de"_s};
    // The header reads title="x, \"y\"": neither the comma inside the quotes nor the escaped
    // quotes may end the value, or a false link would appear. A link without parameters is kept,
    // with relation and language empty.
    QTest::newRow("quoted comma and escape") << QByteArray("</a>; title=\"x, \\\"y\\\"\"; rel=\"canonical\", </b>")
                                             << QStringList{u"/a|canonical|"_s, u"/b||"_s};
    // The link read before the damage is kept; the one whose address never closes is dropped.
    QTest::newRow("unclosed target ends it") << QByteArray("</a>; rel=next, <https://x") << QStringList{u"/a|next|"_s};
    QTest::newRow("not a link") << QByteArray("rel=canonical") << QStringList();
}

void TestLinkRelations::linkHeader()
{
    QFETCH(QByteArray, value);
    QFETCH(QStringList, links);
    // Joining the three fields lets one comparison cover the number of links, their order and
    // their contents.
    QStringList read;
    for (const HeaderLink& link : parseLinkHeader(value))
        read << QString::fromUtf8(link.target + '|' + link.rel + '|' + link.hreflang);
    QCOMPARE(read, links);
}

QTEST_GUILESS_MAIN(TestLinkRelations)
#include "tst_linkrelations.moc"
