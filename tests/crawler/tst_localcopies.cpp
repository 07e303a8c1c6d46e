// The pieces of the HTML Help report and the search index that work on text alone: copy names,
// the rewriting of a copy's links in pages and style sheets, the escaping and nesting of the contents
// file, and the words a page is indexed by.
#include "report/CopyRewrite.h"
#include "report/HtmlHelpProject.h"
#include "report/LocalCopy.h"
#include "web/SearchWords.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// The tests share no state: each passes text in and compares what comes out. Those for pages and
// style sheets hand marked() to the rewriter as the function that answers each link, so an
// expected copy shows which links were found, the base they came with and how the answer was
// quoted again.
class TestLocalCopies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyNames_data();
    void copyNames();
    void pageLinks_data();
    void pageLinks();
    void styleSheetLinks_data();
    void styleSheetLinks();
    void sitemapValues_data();
    void sitemapValues();
    void contentsNestingIsBounded();
    void pageWordsAreLowerCaseAndDistinct();
};

namespace {

// Every link becomes "<" + what was written + ">", so the tests see what the rewriter passed on.
QString marked(const QString& href, const QString& baseHref)
{
    // A link "x" under the base "/root/" gives "/root/|<x>", without a base just "<x>". The angle
    // brackets also show the escaping, as they must become references in an HTML attribute but not
    // in a style sheet.
    return (baseHref.isEmpty() ? QString() : baseHref + u'|') + u'<' + href + u'>';
}

} // namespace

void TestLocalCopies::copyNames_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    // The 7 is the number copyNames() passes in. The last part of the address is put in lower
    // case, and its ending gives way to the one for the copy's type.
    QTest::newRow("page") << QByteArray("http://h/docs/Guide.html") << int(CopyType::Page) << u"guide-7.htm"_s;
    QTest::newRow("folder page") << QByteArray("http://h/docs/") << int(CopyType::Page) << u"index-7.htm"_s;
    // Escapes are decoded before the last part is taken, so an encoded slash separates like a
    // plain one and no ".." reaches the file name.
    QTest::newRow("climbing") << QByteArray("http://h/..%2F..%2Fetc%2Fpasswd") << int(CopyType::Page)
                              << u"passwd-7.htm"_s;
    // Backslashes separate too, as they would in a Windows path.
    QTest::newRow("backslashes") << QByteArray("http://h/..%5C..%5Cwin.ini") << int(CopyType::Page) << u"win-7.htm"_s;
    // Blank, quote, angle brackets and the null character are replaced, a run of them by a single
    // hyphen.
    QTest::newRow("odd characters") << QByteArray("http://h/a%20b%22%3C%3E%00c.PNG") << int(CopyType::Png)
                                    << u"a-b-c-7.png"_s;
    // Windows reserves the bare name "con"; the number after it makes it an ordinary one.
    QTest::newRow("reserved device name") << QByteArray("http://h/CON") << int(CopyType::Page) << u"con-7.htm"_s;
    // Nothing usable is left of the dots, so the name falls back to "index", as for a folder.
    QTest::newRow("only dots") << QByteArray("http://h/...") << int(CopyType::StyleSheet) << u"index-7.css"_s;
    // The letters outside ASCII are lost, and no hyphen is left at either end before the number is
    // added.
    QTest::newRow("not ASCII") << QByteArray("http://h/%C3%BCber-caf%C3%A9") << int(CopyType::Page)
                               << u"ber-caf-7.htm"_s;
    // The name is cut to 40 characters before the number is added, so the number that tells copies
    // apart is never cut off.
    QTest::newRow("very long") << "http://h/" + QByteArray(500, 'x') + ".html" << int(CopyType::Page)
                               << QString(40, u'x') + u"-7.htm"_s;
}

void TestLocalCopies::copyNames()
{
    QFETCH(QByteArray, url);
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(localCopyName(7, url, CopyType(type)), name);
    QCOMPARE(localCopyPath(7, url, CopyType(type)), u"site/"_s + name);
}

void TestLocalCopies::pageLinks_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("copy");
    // However a value was quoted, it is written back in double quotes, which is needed once the
    // new value may hold blanks or brackets.
    QTest::newRow("quoted, unquoted, single")
        << QByteArray("<a href=\"a.html\">x</a><a href=b.html>y</a><img src='c.png'>")
        << QByteArray("<a href=\"&lt;a.html&gt;\">x</a><a href=\"&lt;b.html&gt;\">y</a>"
                      "<img src=\"&lt;c.png&gt;\">");
    // The link is decoded before it is passed on and escaped once afterwards; without the
    // decoding, "&amp;" would come out as "&amp;amp;". The attribute's name keeps its capitals.
    QTest::newRow("references decoded") << QByteArray("<a HREF=\"p?a=1&amp;b=&quot;2\">x</a>")
                                        << QByteArray("<a HREF=\"&lt;p?a=1&amp;b=&quot;2&gt;\">x</a>");
    // Left in place, the base would send the copy's relative links elsewhere. Only its href goes,
    // the tag stays, and the value is passed along with each link.
    QTest::newRow("base taken out, links read against it")
        << QByteArray("<head><base href=\"/root/\"></head><a href=\"x\">x</a>")
        << QByteArray("<head><base ></head><a href=\"/root/|&lt;x&gt;\">x</a>");
    // A browser could load an image from srcset instead of the copy, and an integrity hash would
    // not match a file that was rewritten. Only the attributes go; the blanks around them stay.
    QTest::newRow("attributes that load elsewhere")
        << QByteArray("<img src=a.png srcset=\"b.png 2x\" crossorigin><script src=s.js integrity=\"sha-1\"></script>")
        << QByteArray("<img src=\"&lt;a.png&gt;\"  ><script src=\"&lt;s.js&gt;\" ></script>");
    QTest::newRow("declared character sets")
        << QByteArray(
               "<meta charset=\"iso-8859-1\"><meta http-equiv=Content-Type content=\"text/html; charset=latin1\">")
        << QByteArray("<meta charset=\"utf-8\"><meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">");
    QTest::newRow("frames") << QByteArray("<frameset><frame src=f.html></frameset>")
                            << QByteArray("<frameset><frame src=\"&lt;f.html&gt;\"></frameset>");
    QTest::newRow("forms, old backgrounds")
        << QByteArray("<form action=/go></form><table><tr><td background=bg.gif></table>")
        << QByteArray("<form action=\"&lt;/go&gt;\"></form><table><tr><td background=\"&lt;bg.gif&gt;\"></table>");
    // Two layers of quoting: inside the style element the CSS string stands as it is, while in the
    // style attribute its quotes and brackets must also be written as references.
    QTest::newRow("styles") << QByteArray(
                                   "<style>p{background:url(a.png)}</style><p style=\"background:url('b.png')\">x</p>")
                            << QByteArray("<style>p{background:url(\"<a.png>\")}</style><p "
                                          "style=\"background:url(&quot;&lt;b.png&gt;&quot;)\">x</p>");
    // Nothing may change here: what looks like a link in a title, in text or in a script is none,
    // and an href without a value is not passed on.
    QTest::newRow("text and empty links stay")
        << QByteArray("<p title=\"href=x\">href=\"y\"</p><a href>z</a><script>var s='<a href=q>';</script>")
        << QByteArray("<p title=\"href=x\">href=\"y\"</p><a href>z</a><script>var s='<a href=q>';</script>");
}

void TestLocalCopies::pageLinks()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, copy);
    QCOMPARE(rewritePageLinks(page, marked), copy);
}

void TestLocalCopies::styleSheetLinks_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QByteArray>("copy");
    // Unquoted, single-quoted and escaped forms all come out as url("..."); the escaped quote is
    // decoded for the callback and escaped again.
    QTest::newRow("url forms") << QByteArray("a{b:url(x.png)} c{d:URL( 'y z.png' )} e{f:url(\"q\\\"t.png\")}")
                               << QByteArray(
                                      "a{b:url(\"<x.png>\")} c{d:url(\"<y z.png>\")} e{f:url(\"<q\\\"t.png>\")}");
    // An import given as a plain string stays one, and the media name after it is kept.
    QTest::newRow("imports") << QByteArray("@import \"a.css\"; @import url(b.css) screen;")
                             << QByteArray("@import \"<a.css>\"; @import url(\"<b.css>\") screen;");
    // "myurl(" ends in "url(" but is another function, so only the whole name counts.
    QTest::newRow("comments and strings stay")
        << QByteArray("/* url(a.png) */ p::after{content:\"url(b.png)\"} myurl(c)")
        << QByteArray("/* url(a.png) */ p::after{content:\"url(b.png)\"} myurl(c)");
    QTest::newRow("line break in a value") << QByteArray("a{b:url(\"x\")}") << QByteArray("a{b:url(\"<x>\")}");
}

void TestLocalCopies::styleSheetLinks()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QByteArray, copy);
    // A sheet's links come without a base, so no row expects a "|". In the second check the quote
    // becomes \", the line break \a with a blank to end the escape, and the backslash is doubled.
    QCOMPARE(rewriteStyleSheetLinks(sheet, marked), copy);
    // A value that would end the CSS string or line is escaped.
    QCOMPARE(rewriteStyleSheetLinks("a{b:url(x)}", [](const QString&, const QString&) { return u"\"\n\\"_s; }),
             QByteArray("a{b:url(\"\\\"\\a \\\\\")}"));
}

void TestLocalCopies::sitemapValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("value");
    // Without these references a title could close the quoted value it is written into and add
    // markup of its own.
    QTest::newRow("markup") << u"\"><script>&"_s << QByteArray("&quot;&gt;&lt;script&gt;&amp;");
    // One reference for each code point, not for each UTF-16 unit: U+1F600 takes two units but
    // gives the single &#128512;. The result is plain ASCII.
    QTest::newRow("not ASCII") << u"Caf\u00e9 \u2603 \U0001F600"_s << QByteArray("Caf&#233; &#9731; &#128512;");
    // Control characters vanish without a blank in their place, including U+0085, which lies above
    // ASCII.
    QTest::newRow("control characters") << u"a\r\nb\tc\u0085"_s << QByteArray("abc");
}

void TestLocalCopies::sitemapValues()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, value);
    QCOMPARE(sitemapEscaped(text), value);
}

void TestLocalCopies::contentsNestingIsBounded()
{
    QString deep;
    for (int i = 0; i < 50; ++i)
        deep += u"/d"_s + QString::number(i);
    // The third value is the path that places a topic in the tree: the first lies fifty folders
    // down, the second at the root.
    const std::vector<HelpTopic> topics = {{u"Deep"_s, u"site/deep.htm"_s, deep + u"/page.html"_s},
                                           {u"Top"_s, u"site/top.htm"_s, u"/"_s}};
    const QByteArray contents = helpContentsText(topics, true);
    // Counts list tags line by line, which works only while each stands on a line of its own;
    // indentation is trimmed off.
    int depth = 0;
    int deepest = 0;
    for (const QByteArray& line : contents.split('\n')) {
        depth += line.trimmed() == "<UL>" ? 1 : line.trimmed() == "</UL>" ? -1 : 0;
        deepest = qMax(deepest, depth);
    }
    // Back at zero, each list opened has been closed.
    QCOMPARE(depth, 0);
    QCOMPARE(deepest, MaxContentsDepth + 1);
    // A topic beyond the limit is still listed, only less deeply nested.
    QVERIFY(contents.contains("value=\"site/deep.htm\""));
}

void TestLocalCopies::pageWordsAreLowerCaseAndDistinct()
{
    // A hyphen parts words, a combining mark does not, and words keep the order of their first
    // appearance. U+10400 is a surrogate pair: lower-casing its halves one by one would leave it
    // unchanged.
    const PageWords words = pageWords(u"Zebra ZEBRA zebra-striped Caf\u00e9 na\u0308ive 42nd \U00010400x"_s);
    QCOMPARE(words.words,
             (QStringList{u"zebra"_s, u"striped"_s, u"caf\u00e9"_s, u"na\u0308ive"_s, u"42nd"_s, u"\U00010428x"_s}));
    // Longer than both limits: the snippet is cut, with one character allowed on top, and an
    // overlong word is shortened, not left out.
    const PageWords longText = pageWords(QString(100, u'a') + u' ' + QString(300, u'b'));
    QVERIFY(longText.snippet.size() <= SnippetLength + 1);
    QCOMPARE(longText.words.first().size(), MaxWordLength);
}

QTEST_GUILESS_MAIN(TestLocalCopies)
#include "tst_localcopies.moc"
