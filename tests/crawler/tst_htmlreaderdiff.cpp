// The page reader against the HTML tree builder (gumbo) as the oracle: on every page of two real
// documentation sites and on generated malformed pages, both find the same links (element, attribute,
// resolved URL), except where LinkOracle's knownDifference says why they may not.
#include "LinkOracle.h"

#include "web/HtmlCharset.h"
#include "web/HtmlPage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

// Feeds the same UTF-8 bytes and base URL to readerLinks and treeLinks and compares the two lists.
// For the sites and the generated pages a Comparison keeps the tally, so a mismatch does not end
// the run, and the failed count is checked once all pages are through. The test of long values
// compares the lists directly, so no known difference can excuse a mismatch there.
class TestHtmlReaderDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void documentationSites_data();
    void documentationSites();
    void malformedPages();
    void valuesAtTheLinkLengthBound_data();
    void valuesAtTheLinkLengthBound();
};

namespace {

struct Comparison
{
    int pages = 0;
    // Counts the links of the tree builder, on excused and failed pages too.
    int links = 0;
    int excused = 0;
    int failed = 0;
    QStringList failures; // the first few, told in full

    // Equality covers order and repeats as well as content. Each call ends in one of three ways:
    // equal, excused or failed.
    void compare(const QByteArray& utf8, const QUrl& url, const QString& name)
    {
        ++pages;
        const QStringList read = readerLinks(utf8, url);
        const QStringList tree = treeLinks(utf8, url);
        links += int(tree.size());
        if (read == tree)
            return;
        // Asked only after a mismatch, so a page with a known cause whose lists still agree is not
        // counted as excused.
        if (!knownDifference(utf8).isEmpty()) {
            ++excused;
            return;
        }
        // The sixth and later failures are counted but not described, which keeps the output short
        // when much goes wrong.
        if (++failed > 5)
            return;
        // These lists go by membership alone. If the reader gives a link twice and the tree gives
        // it once, both stay empty although the page has failed.
        QStringList onlyRead;
        QStringList onlyTree;
        for (const QString& link : read)
            if (!tree.contains(link))
                onlyRead << link;
        for (const QString& link : tree)
            if (!read.contains(link))
                onlyTree << link;
        failures << name.left(2000) + u": only the reader: "_s + onlyRead.join(u", ") + u"; only the tree: "_s +
                        onlyTree.join(u", ");
    }
};

// Pieces of markup, well and badly formed, that generated pages are strung together from.
const char* const pieces[] = {
    "<a href=a1.html>",
    "<a href='a 2.html'>two</a>",
    "<a href=\"a3.html\"",
    "</a>",
    "<img src=i.png alt=x>",
    "<!--",
    "-->",
    "<!-- c -->",
    "--!>",
    "<script>",
    "</script>",
    "<script src=j.js>",
    "<style>",
    "</style>",
    "<title>",
    "</title>",
    "<textarea>",
    "</textarea>",
    "<div>",
    "</x>",
    "<p>",
    "</p>",
    "<b>",
    "</b>",
    "<i>",
    "text",
    " ",
    "\n",
    "&amp;",
    "&",
    "&lt;",
    "<",
    ">",
    "\"",
    "'",
    "=",
    "/",
    "<!DOCTYPE html>",
    "<?x?>",
    "<![CDATA[",
    "]]>",
    "<noscript>",
    "</noscript>",
    "<template>",
    "</template>",
    "<base href=/b/>",
    "<link rel=stylesheet href=s.css>",
    "<iframe src=f.html>",
    "</iframe>",
    "<area href=ar.html>",
    "<a href=&quot;q&quot;>",
    "<a href=\"&#x41;&copy=1\">",
    "<embed src=e.swf>",
    "<video src=v.mp4>",
    "<source src=s.ogg>",
    "<audio src=a.ogg>",
    "<xmp>",
    "</xmp>",
    "<a href=x#y>",
    "<a href=\"m\nn\">",
    "<a href=?q=1&amp;r=2>",
    "<svg>",
    "</svg>",
    "<A HREF=UP.HTML>",
    "<img src=\"\">",
    "<a href=mailto:x@y>",
    "<head>",
    "</head>",
    "<body>",
    "<html>",
    "<frameset>",
    "<frame src=fr.html>",
    "</frameset>",
    "<select>",
    "</select>",
    "<option>",
    "<plaintext>",
};

QByteArray generatedPage(QRandomGenerator& random)
{
    QByteArray page;
    // The upper end is exclusive, so a page has 1 to 59 pieces. All pages draw from one generator,
    // so adding a piece to the table changes the pages that a seed yields.
    const int count = random.bounded(1, 60);
    for (int i = 0; i < count; ++i)
        page += pieces[random.bounded(int(std::size(pieces)))];
    return page;
}

} // namespace

void TestHtmlReaderDiff::documentationSites_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("package");
    QTest::newRow("python") << u"/usr/share/doc/python3.11/html"_s << u"python3.11-doc"_s;
    QTest::newRow("postgresql") << u"/usr/share/doc/postgresql-doc-15/html"_s << u"postgresql-doc-15"_s;
}

void TestHtmlReaderDiff::documentationSites()
{
    QFETCH(QString, folder);
    QFETCH(QString, package);
    if (!QDir(folder).exists())
        QSKIP(qPrintable(u"The HTML of the Debian package "_s + package + u" is not installed (" + folder + u')'));
    Comparison comparison;
    QDirIterator pages(folder, {u"*.html"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (pages.hasNext()) {
        const QString path = pages.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString relative = QDir(folder).relativeFilePath(path);
        comparison.compare(htmlAsUtf8(file.readAll(), {}), QUrl(u"http://docs.test/"_s + relative), relative);
    }
    qInfo("%d pages, %d links, %d pages with a known difference", comparison.pages, comparison.links,
          comparison.excused);
    // Without this, a folder that exists but holds few or no pages would pass with next to nothing
    // compared.
    QVERIFY(comparison.pages > 100);
    // Printed before the final check, because a failing QCOMPARE leaves the function at once.
    for (const QString& failure : comparison.failures)
        qWarning("%s", qPrintable(failure));
    QCOMPARE(comparison.failed, 0);
}

void TestHtmlReaderDiff::malformedPages()
{
    // The fixed seed gives the same pages on every run, so a failure can be repeated.
    QRandomGenerator random(20'240'611);
    Comparison comparison;
    for (int i = 0; i < 20'000; ++i) {
        const QByteArray page = generatedPage(random);
        // The page is its own name in a failure message. Encoding turns a newline into %0A, so the
        // message stays on one line, while the characters listed here stay readable.
        comparison.compare(page, QUrl(u"http://gen.test/d/p.html"_s),
                           QString::fromUtf8(page.toPercentEncoding(" <>/=\"'!")));
    }
    qInfo("%d pages, %d links, %d pages with a known difference", comparison.pages, comparison.links,
          comparison.excused);
    for (const QString& failure : comparison.failures)
        qWarning("%s", qPrintable(failure));
    QCOMPARE(comparison.failed, 0);
}

// A value too long as written or once its references are decoded is no link on either side: the
// reader reports it as too long.
void TestHtmlReaderDiff::valuesAtTheLinkLengthBound_data()
{
    QTest::addColumn<QByteArray>("value");
    const QByteArray tail(MaxLinkLength - 10, 'x');
    // 70,000 bytes as written, but 14,000 once each five-byte reference becomes one ampersand.
    QTest::newRow("long as written, short decoded") << QByteArray("&amp;").repeated(14'000);
    // This reference stands for two characters that take six bytes in UTF-8, so decoding makes the
    // value longer: 10,000 of them grow from 50,000 bytes to 60,000.
    QTest::newRow("short as written, long decoded") << QByteArray("&nGt;").repeated(MaxLinkLength / 5);
    QTest::newRow("just too long") << "/" + QByteArray(MaxLinkLength, 'x');
    // Exactly MaxLinkLength once the blanks are stripped, four more with them.
    QTest::newRow("at the bound with blanks around") << "  /" + QByteArray(MaxLinkLength - 1, 'x') + "  ";
    // As written this is 1 + (MaxLinkLength - 10) + 5 + 4, exactly the bound; decoded it is four
    // shorter.
    QTest::newRow("at the bound with a reference") << "/" + tail + "&amp;xxxx";
}

void TestHtmlReaderDiff::valuesAtTheLinkLengthBound()
{
    QFETCH(QByteArray, value);
    // The value stands in both kinds of quotes, and a short link follows to show that reading goes
    // on after a long value.
    const QByteArray page = "<a href=\"" + value + "\">long</a><img src='" + value + "'><a href=after>after</a>";
    const QUrl url(u"http://gen.test/d/p.html"_s);
    const QStringList tree = treeLinks(page, url);
    QCOMPARE(readerLinks(page, url), tree);
    // Two empty lists would also be equal; this proves that links were found at all.
    QVERIFY(tree.contains(u"a href http://gen.test/d/after"_s));
}

QTEST_GUILESS_MAIN(TestHtmlReaderDiff)
#include "tst_htmlreaderdiff.moc"
