// Link extraction from HTML: which elements give links, their kinds and texts, de-duplication, the
// title, <base href>, robots meta tags and X-Robots-Tag headers, character sets, where the tokenizer's
// states put tags and text, the visible text, and the anchors a link's #fragment may name.
#include "web/HtmlPage.h"
#include "web/PageAnchors.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Gives handwritten markup to the HTML reader and compares what it gathered with what the
// tokenizer rules of HTML demand. parseHtmlPage takes raw bytes with the character set named
// outside the page, and so covers decoding; readHtmlPage is used where only the markup matters,
// with flags that ask for visible text or anchors. Both return an HtmlPage, which also resolves a
// link's href and text. Most cases are table rows, and each test builds its own pages, so none
// depends on another.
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
    void readsAsTheTokenizer_data();
    void readsAsTheTokenizer();
    void visibleText_data();
    void visibleText();
    void anchors_data();
    void anchors();
    void anchorsAreBounded();
};

namespace {

// The page's links as "kind href" in document order.
QStringList linksOf(const HtmlPage& page)
{
    // The number is the LinkKind value: 0 for a and area, 1 for frames, 2 for resources such as
    // images and scripts. Reordering that enum breaks the expected strings of this file. The href
    // is asked of the page, not of the link, so the page has to outlive the loop.
    QStringList found;
    for (const PageLink& link : page.links)
        found << QString::number(int(link.kind)) + u' ' + page.linkHref(link);
    return found;
}

} // namespace

// Hrefs are trimmed but not resolved: the base is reported beside them and a.html stays as it is.
// The second a.html is dropped and the first one's text kept. An <a> inside an <a> ends the outer
// one, which is why "outer" stands alone. The frame set inside a body is ignored, so f.html is
// missing from the list.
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
    // linksOf leaves out the element and the text, so this test builds longer strings of its own.
    QStringList found;
    for (const PageLink& link : page.links)
        found << QString::number(int(link.kind)) + u' ' + QLatin1StringView(elementName(link.element)) + u' ' +
                     page.linkHref(link) + u" [" + page.linkText(link) + u']';
    // The text says what the link is where it has no content: the rel of a <link>, an image's alt.
    const QStringList expected = {
        u"2 link s.css [stylesheet]"_s, u"0 a a.html [First link]"_s, u"0 a n.html [outer]"_s,
        u"0 a m.html [nested]"_s,       u"0 a p.html [Picture]"_s,    u"2 img i.png [Picture]"_s,
        u"0 area area.html [x]"_s,      u"1 iframe if.html []"_s,     u"2 script j.js []"_s,
    };
    QCOMPARE(found, expected);

    // Without body content before it the frame set counts, and its frames become links.
    const HtmlPage frames =
        parseHtmlPage("<html><frameset><frame src=\"left.html\"><frame src=\"right.html\"></frameset></html>", {}, "");
    QCOMPARE(frames.links.size(), size_t(2));
    QCOMPARE(frames.links.at(1).kind, LinkKind::Frame);
}

// Directives are read only from a meta tag named robots or named like the crawler, whatever the
// case. Several tags add up: one with noindex and one with nofollow set both flags, as "none" does
// alone.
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
    QTest::newRow("merged")
        << QByteArray("<meta name=\"robots\" content=\"noindex\"><meta name=\"robots\" content=\"nofollow\">") << true
        << true;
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
    // The crawler's name is given in lower case below, so the prefix has to match without regard
    // to case.
    QTest::newRow("for us") << QByteArray("Kestrow: noindex") << true << false;
    QTest::newRow("for another bot") << QByteArray("otherbot: noindex") << false << false;
    // The colon belongs to a directive here. Taken for a bot's name, it would make the whole
    // header another bot's and lose the nofollow.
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
    // Byte E9 is an accented e in ISO-8859-1 but no valid UTF-8 in this place, so the title is
    // right only if the header's character set is used.
    QCOMPARE(parseHtmlPage(latin1, "ISO-8859-1", "").title, QString::fromUtf8("Caf\xc3\xa9"));
    // Bytes 93 and 94 are curly quotes in windows-1252 and control characters in strict
    // ISO-8859-1, which shows that the meta tag was obeyed.
    const QByteArray declared =
        "<html><head><meta charset=\"windows-1252\"><title>\x93Quoted\x94</title></head></html>";
    QCOMPARE(parseHtmlPage(declared, {}, "").title, QString::fromUtf8("\xe2\x80\x9cQuoted\xe2\x80\x9d"));
    const QByteArray utf8 = "<html><head><title>Caf\xc3\xa9</title></head></html>";
    QCOMPARE(parseHtmlPage(utf8, {}, "").title, QString::fromUtf8("Caf\xc3\xa9"));
    // A page cannot declare UTF-16 in ASCII: HTML reads it as UTF-8. A byte order mark decides first.
    const QByteArray utf16Declared = "<meta charset=\"utf-16\"><title>Caf\xc3\xa9</title><a href=x.html>x</a>";
    QCOMPARE(parseHtmlPage(utf16Declared, {}, "").title, QString::fromUtf8("Caf\xc3\xa9"));
    QCOMPARE(linksOf(parseHtmlPage(utf16Declared, {}, "")), QStringList{u"0 x.html"_s});
    // The mark FF FE is followed by ten UTF-16 units, hence 20 bytes. They are in the host's byte
    // order, so the mark fits a little-endian machine. The character set passed in contradicts the
    // mark and has to lose.
    const QByteArray utf16 =
        QByteArray("\xff\xfe") + QByteArray::fromRawData(reinterpret_cast<const char*>(u"<a href=y>"), 20);
    QCOMPARE(linksOf(parseHtmlPage(utf16, "iso-8859-1", "")), QStringList{u"0 y"_s});
}

void TestHtmlPage::survivesDeepNestingAndGarbage()
{
    // Nesting this deep held a tree-building parser for minutes; a stream has no depth. How fast it
    // reads is bench_htmlreader's to say; here it must read it whole and right (a hang meets the
    // suite's timeout).
    QByteArray deep = "<title>Deep &amp; far</title><meta name=robots content=nofollow>";
    for (int i = 0; i < 200'000; ++i)
        deep += "<div>";
    // Two links remain out of three, because the middle one is inside a comment.
    deep += "<a href=\"deep.html?a=1&amp;b=2\">deep</a><!-- <a href=\"commented.html\"> --><img src='i.png'>";
    const HtmlPage page = parseHtmlPage(deep, {}, "");
    QCOMPARE(page.links.size(), size_t(2));
    QCOMPARE(page.linkHref(page.links.front()), u"deep.html?a=1&b=2"_s);
    QCOMPARE(page.links.back().kind, LinkKind::Resource);
    QVERIFY(page.robots.nofollow);
    QCOMPARE(page.title, u"Deep & far"_s);

    // The leading NUL would end a plain C string at once, so the length is passed, less the
    // closing NUL. Byte 01 after the quoted value only starts another attribute and must not cost
    // the link.
    const char bytes[] = "\x00\xff<a href='x'\x01>\xfe";
    const HtmlPage garbage = parseHtmlPage(QByteArray(bytes, sizeof bytes - 1), {}, "");
    QCOMPARE(garbage.links.size(), size_t(1));
}

void TestHtmlPage::readsAsTheTokenizer_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QStringList>("links");
    // The parameter is a QByteArray so that rows with a NUL inside can pass their length; a bare
    // literal would be cut at the NUL.
    const auto row = [](const char* name, const QByteArray& html, const QStringList& links) {
        QTest::newRow(name) << html << links;
    };
    row("three quotings", "<a href=\"a b\">x</a><a href='c\"d'>x</a><a HREF = e?f=1&amp;g=2 >x</a>",
        {u"0 a b"_s, u"0 c\"d"_s, u"0 e?f=1&g=2"_s});
    row("first of a name counts", "<a href=one.html href=two.html>x</a>", {u"0 one.html"_s});
    row("attributes run together", "<img alt=\"x\"src=\"p.png\"/>", {u"2 p.png"_s});
    // In an attribute a reference without its semicolon stays as written when "=" or a letter
    // follows, which keeps &copy=2 in a query intact. Number 128 is read as the windows-1252 euro
    // sign, and 0 becomes U+FFFD.
    row("references", "<a href=\"?a=1&copy=2&amp;b=&lt;&notit;&#x41;&#65;&#128;&#0;\">x</a>",
        {u"0 ?a=1&copy=2&b=<&notit;AA\u20ac\ufffd"_s}); // "&not" runs on: as written
    // The digits end at the x, and their value is far beyond any integer type: it must not wrap
    // round to a valid character. The second number is just one past the last code point, 10FFFF.
    row("reference past the last code point", "<a href=\"&#777777777777777777777x2F;e\">x</a><a href=\"&#x110000;f\">",
        {u"0 \ufffdx2F;e"_s, u"0 \ufffdf"_s});
    row("NUL in a value", QByteArray("<a href=\"a\0b\">x</a>", 19), {u"0 a\ufffdb"_s});
    // The NUL becomes part of the name, so neither href nor src is seen and only the last image
    // counts.
    row("NUL starts another attribute's name", QByteArray("<a \0href=x>x</a><img alt=y \0src=z><img src=w>", 45),
        {u"2 w"_s});
    row("comment", "<!-- <a href=c> --><a href=d>", {u"0 d"_s});
    // Both <!--> and <!---> are complete comments, and --!> closes one as well. Waiting for a
    // plain --> would swallow the links.
    row("comment ended at once", "<!--><a href=e><!---><a href=f><!-- x --!><a href=g>",
        {u"0 e"_s, u"0 f"_s, u"0 g"_s});
    row("comment never ended", "<a href=h><!-- <a href=i>", {u"0 h"_s});
    // Each bogus comment ends at the first ">", which here is the one closing the link inside it.
    // What follows, such as ]]>, is plain text.
    row("bogus comment and doctype", "<!DOCTYPE html><?php echo '<a href=p>'; ?><a href=q><![CDATA[<a href=r>]]>",
        {u"0 q"_s});
    // A blank after "<" makes text. <b, however, opens a real tag that runs to the next ">", so
    // href=t becomes an attribute of b. An end tag's href gives no link either.
    row("not a tag", "< a href=s>a<b <3 </ a href=t></a href=u><a href=v>", {u"0 v"_s});
    row("tag never ended", "<a href=w>x</a><a href=\"y", {u"0 w"_s});
    row("script", "<script>document.write('<a href=a>')</script><a href=b>", {u"0 b"_s});
    // Inside <!-- a nested <script> makes the next </script> close only the inner one, so c is
    // still script text and the second </script> is the real end.
    row("script in a comment in a script",
        "<script><!-- document.write('<script>x</script>'); <a href=c> --></script><a href=d>", {u"0 d"_s});
    // The script's own src is known once its start tag is complete; only what comes after it is
    // lost.
    row("script never ended", "<script src=s.js><a href=e>", {u"2 s.js"_s});
    // </styles> is a longer name and leaves the style open, while </STYLE > ends it despite the
    // case and the blank.
    row("raw text ends on its own name", "<style>a{}</styles></STYLE ><a href=f><xmp><a href=g></xmp>", {u"0 f"_s});
    row("title and textarea hold no tags", "<title><a href=h></title><textarea><a href=i></textarea><a href=j>",
        {u"0 j"_s});
    // Nothing ends plaintext, not even its own end tag.
    row("plaintext", "<a href=k><plaintext></plaintext><a href=l>", {u"0 k"_s});
    // Within svg a style element's content is parsed as markup, so its link counts, through
    // xlink:href. After </svg> the same element holds raw text again.
    row("svg has no raw text", "<svg><style><a xlink:href=m></a></style></svg><style><a href=n></style>", {u"0 m"_s});
    row("image is img", "<image src=o.png>", {u"2 o.png"_s});
    // The text before it already began a body, so the frame set is ignored, and a frame outside a
    // frame set is never a link.
    row("frame outside a frame set", "<p>text</p><frameset><frame src=p.html></frameset><frame src=q.html>", {});
    // A <link> belongs to the head and does not spoil the frame set, whereas an ordinary link
    // after the frame set is dropped.
    row("frame set document", "<link href=s.css><frameset><frame src=r.html></frameset><a href=s>",
        {u"2 s.css"_s, u"1 r.html"_s});
    row("select keeps scripts only", "<select><a href=t><script src=u.js></script></select><a href=v>",
        {u"2 u.js"_s, u"0 v"_s});
    // A value too long to be a link is kept as written, to be reported; blanks around do not count.
    row("over-long value kept as written",
        "<a href=\" " + QByteArray(MaxLinkLength + 1, 'x') + "&amp; \">x</a><a href=w>",
        {u"0 "_s + QString(MaxLinkLength + 1, u'x') + u"&amp;", u"0 w"_s});
    // The limit applies after trimming: exactly MaxLinkLength characters between blanks is still
    // an ordinary link.
    row("long value with blanks around", "<a href=\"  " + QByteArray(MaxLinkLength, 'y') + "  \">y</a>",
        {u"0 "_s + QString(MaxLinkLength, u'y')});
}

void TestHtmlPage::readsAsTheTokenizer()
{
    QFETCH(QByteArray, html);
    QFETCH(QStringList, links);
    QCOMPARE(linksOf(readHtmlPage(html, "kestrow")), links);
}

void TestHtmlPage::visibleText_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("head, scripts, styles left out")
        << QByteArray("<head><title>T</title><style>p{}</style></head><body><script>x()</script>Hello</body>")
        << u"Hello"_s;
    // Inline tags add no blank, so a word split by <b> stays whole, while a block boundary adds
    // one.
    QTest::newRow("inline runs on, blocks apart")
        << QByteArray("<p>gir<b>affe</b></p><p>zebra</p>") << u"giraffe zebra"_s;
    QTest::newRow("images by their alt text") << QByteArray("a<img alt=\"big cat\">b") << u"a big cat b"_s;
    QTest::newRow("noscript and template left out")
        << QByteArray("<noscript>no</noscript><template><p>t</p></template>yes &amp; &lt;ok&gt;") << u"yes & <ok>"_s;
    // In text, unlike in an attribute, &not is decoded even with letters after it: &notit; gives
    // the not sign and "it;". The NUL is appended as a character because a literal would end
    // there.
    QTest::newRow("textarea kept, NUL dropped")
        << QByteArray("<textarea>a &lt;b&gt; &notit;</textarea>c") + '\0' + "d" << u"a <b> \u00acit; cd"_s;
}

void TestHtmlPage::visibleText()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, text);
    // The first flag asks for the visible text.
    QCOMPARE(readHtmlPage(html, "kestrow", {true, false}).text, text);
}

void TestHtmlPage::anchors_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("fragment"); // as a link writes it after "#"
    QTest::addColumn<bool>("found");
    QTest::newRow("id") << QByteArray("<h2 id=\"intro\">Intro</h2>") << QByteArray("intro") << true;
    QTest::newRow("id on any element") << QByteArray("<svg><g id=\"shape\"/></svg>") << QByteArray("shape") << true;
    QTest::newRow("a name") << QByteArray("<a name=\"old-style\"></a>") << QByteArray("old-style") << true;
    // Only an <a> gives an anchor by its name attribute; other elements need an id.
    QTest::newRow("name of another element") << QByteArray("<input name=\"q\">") << QByteArray("q") << false;
    QTest::newRow("case counts") << QByteArray("<p id=\"Intro\">") << QByteArray("intro") << false;
    QTest::newRow("reference in the id") << QByteArray("<p id=\"a&amp;b\">") << QByteArray("a&b") << true;
    QTest::newRow("percent-encoded fragment")
        << QByteArray("<p id=\"caf\xC3\xA9 au lait\">") << QByteArray("caf%C3%A9%20au%20lait") << true;
    QTest::newRow("text directive after it") << QByteArray("<p id=\"s\">") << QByteArray("s:~:text=hello") << true;
    // The directive's delimiter is ":~:" in full. This id lacks the last colon, so nothing may be
    // cut off.
    QTest::newRow("colons in the id") << QByteArray("<p id=\"a:b:~\">") << QByteArray("a:b:~") << true;
    // The directive is cut off and the rest percent-decoded, leaving "a b" to be looked up.
    QTest::newRow("text directive after an encoded one")
        << QByteArray("<p id=\"a b\">") << QByteArray("a%20b:~:text=x") << true;
    QTest::newRow("inside a template") << QByteArray("<template><p id=\"later\"></template>") << QByteArray("later")
                                       << false;
    QTest::newRow("in a comment") << QByteArray("<!-- <p id=\"gone\"> -->") << QByteArray("gone") << false;
    QTest::newRow("in a script") << QByteArray("<script>x = '<p id=\"js\">'</script>") << QByteArray("js") << false;
}

void TestHtmlPage::anchors()
{
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, fragment);
    QFETCH(bool, found);
    const HtmlPage page = readHtmlPage("<title>T</title>" + html, "kestrow", {false, false, true});
    // Anchors are kept as 32-bit hashes, not names. The fragment goes through the same hash after
    // decoding. Two names can share a hash, so a miss is certain but a hit is not quite.
    const std::optional<quint32> hash = fragmentAnchorHash(fragment);
    // The optional is empty for fragments that name no element, and must be checked before it is
    // dereferenced below.
    QVERIFY(hash);
    QCOMPARE(std::find(page.anchors.cbegin(), page.anchors.cend(), *hash) != page.anchors.cend(), found);
    QVERIFY(!page.anchorsCut);
    // Unasked, no anchors are gathered.
    QVERIFY(readHtmlPage(html, "kestrow").anchors.empty());
}

// A page with more ids than are kept says so, so that a fragment not among them is not called missing.
void TestHtmlPage::anchorsAreBounded()
{
    QByteArray html;
    // The ids are all different, so 100 more than the limit are offered, whatever is done about
    // duplicates.
    for (int i = 0; i < MaxPageAnchors + 100; ++i)
        html += "<p id=\"n" + QByteArray::number(i) + "\">";
    const HtmlPage page = readHtmlPage(html, "kestrow", {false, false, true});
    QCOMPARE(qsizetype(page.anchors.size()), MaxPageAnchors);
    QVERIFY(page.anchorsCut);

    // No element needs to exist for these: an empty fragment and "top" in any case mean the start
    // of the page, "!/route" is not looked up as an anchor, and the last is empty once its text
    // directive is removed.
    for (const char* none : {"", "top", "TOP", "!/route", ":~:text=x"})
        QVERIFY2(!fragmentAnchorHash(none), none);
}

QTEST_GUILESS_MAIN(TestHtmlPage)
#include "tst_htmlpage.moc"
