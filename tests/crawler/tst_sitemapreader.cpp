// Sitemaps and sitemap indexes, plain and gzipped: the <loc>s taken and those not, and files refused
// whole (bombs, DTDs, pages that are not sitemaps) or read up to a fault.
#include "Gzipped.h"
#include "web/SitemapReader.h"

#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Feeds hand-made sitemaps to readSitemap and checks the kind, the locations and the problem text
// it returns. The two helpers here build the larger inputs: numberedPages makes predictable
// addresses and urlSetOf wraps them in a urlset, so a test can work out the expected result from
// the same numbers. Small or odd inputs are written out as literals in the data slots. Several
// tests pass the same bytes plain and through gzipped(), so that the two ways in are held to one
// behaviour. No state is shared between tests.
QByteArray urlSetOf(const std::vector<QByteArray>& locations)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    // Locations go in as they are, with no XML escaping, so callers must pass addresses free of &
    // and <.
    for (const QByteArray& location : locations)
        xml += "<url><loc>" + location + "</loc></url>\n";
    return xml + "</urlset>\n";
}

// Numbers start at 1, so a count of 3 gives page/1 to page/3. A shorter list is always the
// beginning of a longer one, which lets the tests compare a partly read file with a prefix of the
// full list.
std::vector<QByteArray> numberedPages(int count)
{
    std::vector<QByteArray> pages;
    for (int i = 1; i <= count; ++i)
        pages.push_back("https://example.com/page/" + QByteArray::number(i));
    return pages;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without that ending, which then runs once for each row and gets the
// columns by name through QFETCH.
class TestSitemapReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reads_data();
    void reads();
    void refusesDtds_data();
    void refusesDtds();
    void sizeLimit_data();
    void sizeLimit();
    void refusesGzipBomb();
    void countsEntriesPastLimit();
    void damagedGzip_data();
    void damagedGzip();
    void gzipMembersAndTrailingBytes();
};

// Each row is read as it is and gzipped, with the same result.
void TestSitemapReader::reads_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Sitemap::Kind>("kind");
    QTest::addColumn<QByteArrayList>("locations");
    QTest::addColumn<QString>("problem"); // text it contains, or "" when there must be none

    // The second address has a bare & because the reader must return decoded text: the rows below
    // write it as &amp;.
    const QByteArrayList ab{"https://a.example/", "https://a.example/b?x=1&y=2"};
    // The blanks and line breaks around the first address must be trimmed, and image:loc must not
    // be taken for a loc although its local name is the same.
    QTest::newRow("urlset") << QByteArray(
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"\n"
                                   "  xmlns:image=\"http://www.google.com/schemas/sitemap-image/1.1\">\n"
                                   "<url>\n  <loc>\n    https://a.example/\n  </loc>\n"
                                   "  <lastmod>2024-01-01</lastmod>\n"
                                   "  <image:image><image:loc>https://a.example/i.png</image:loc></image:image>\n"
                                   "</url>\n<url><loc>https://a.example/b?x=1&amp;y=2</loc></url>\n</urlset>")
                            << Sitemap::Kind::UrlSet << ab << QString();
    // The image prefix is bound to no namespace here, which a namespace-aware parser would report
    // as an error. The row expects both locations and no problem.
    QTest::newRow("urlset, no namespace, undeclared image prefix")
        << QByteArray("<urlset><url><loc>https://a.example/</loc><image:image><image:loc>https://a.example/i.png"
                      "</image:loc></image:image></url><url><loc>https://a.example/b?x=1&amp;y=2</loc></url></urlset>")
        << Sitemap::Kind::UrlSet << ab << QString();
    QTest::newRow("index") << QByteArray("<?xml version=\"1.0\"?>\n<sitemapindex xmlns=\"http://www.sitemaps.org/"
                                         "schemas/sitemap/0.9\"><sitemap><loc>https://a.example/</loc><lastmod>2024"
                                         "</lastmod></sitemap><sitemap><loc>https://a.example/b?x=1&amp;y=2</loc>"
                                         "</sitemap></sitemapindex>")
                           << Sitemap::Kind::Index << ab << QString();
    // The element names carry a prefix and another namespace address, so matching must not depend
    // on the literal tag text or on one namespace.
    QTest::newRow("index, old namespace, prefixed")
        << QByteArray("<sm:sitemapindex xmlns:sm=\"http://www.google.com/schemas/sitemap/0.84\"><sm:sitemap><sm:loc>"
                      "https://a.example/</sm:loc></sm:sitemap></sm:sitemapindex>")
        << Sitemap::Kind::Index << QByteArrayList{"https://a.example/"} << QString();
    // Three locs must be passed over without a problem being reported: one directly under the
    // root, one nested deeper inside a url, and one in a sitemap entry, which belongs to an index
    // and not to a urlset.
    QTest::newRow("a loc counts only directly in its entry")
        << QByteArray("<urlset><loc>https://x/root</loc><url><loc>https://a.example/</loc><extra><loc>https://x/deep"
                      "</loc></extra></url><sitemap><loc>https://x/index-entry</loc></sitemap></urlset>")
        << Sitemap::Kind::UrlSet << QByteArrayList{"https://a.example/"} << QString();
    // The & inside CDATA needs no escape. The reference &#xE9; comes back as the UTF-8 bytes C3
    // A9, and the comment in the middle of the address must not split it or cut it short.
    QTest::newRow("CDATA, character references, comments")
        << QByteArray("<urlset><url><loc><![CDATA[https://a.example/?q=a&b]]></loc></url>"
                      "<url><loc>https://a.example/caf&#xE9;<!-- note -->/x</loc></url></urlset>")
        << Sitemap::Kind::UrlSet << QByteArrayList{"https://a.example/?q=a&b", "https://a.example/caf\xc3\xa9/x"}
        << QString();
    // XML allows a declaration only at the very start, so a strict parser would fail on these
    // leading line breaks.
    QTest::newRow("blank lines before the declaration")
        << QByteArray("\r\n\n<?xml version=\"1.0\"?><urlset><url><loc>https://a.example/</loc></url></urlset>")
        << Sitemap::Kind::UrlSet << QByteArrayList{"https://a.example/"} << QString();
    // The unclosed <html> would be a fault if reading went on, so this shows that reading stops at
    // the end of the root element.
    QTest::newRow("content after the root ignored")
        << QByteArray("<urlset><url><loc>https://a.example/</loc></url></urlset><html>") << Sitemap::Kind::UrlSet
        << QByteArrayList{"https://a.example/"} << QString();

    // The prefix is 18 bytes long, so this address is exactly MaxSitemapLocationBytes and must
    // still be kept.
    const QByteArray longest = "https://a.example/" + QByteArray(MaxSitemapLocationBytes - 18, 'a');
    // Five entries: a blank one counts as empty, the longest allowed is kept, and one byte more is
    // too long. The fourth has 100,000 blanks on either side, which must not count towards its
    // length. In the fifth the blanks stand between the address and an x, so they are part of the
    // text and make it too long. That gives two too long and one empty.
    QTest::newRow("empty and too long locs skipped")
        << QByteArray("<urlset><url><loc> </loc></url><url><loc>" + longest + "</loc></url><url><loc>" + longest +
                      "b</loc></url><url><loc>\n" + QByteArray(100'000, ' ') + "https://a.example/" +
                      QByteArray(100'000, ' ') + "</loc></url><url><loc>https://a.example/" +
                      QByteArray(MaxSitemapLocationBytes, ' ') + "<!-- -->x</loc></url></urlset>")
        << Sitemap::Kind::UrlSet << QByteArrayList{longest, "https://a.example/"}
        << u"2 <loc> entries longer than 8192 bytes were skipped; 1 empty <loc> entries were skipped"_s;

    const QByteArrayList one{"https://a.example/1"};
    // The second address has no closing tag, so it may be incomplete and is not kept. The kind
    // stays UrlSet because the root was recognised before the fault.
    QTest::newRow("cut short")
        << QByteArray("<urlset>\n<url><loc>https://a.example/1</loc></url>\n"
                      "<url><loc>https://a.example/2")
        << Sitemap::Kind::UrlSet << one
        << u"malformed XML at line 3: Premature end of document; locations kept from before it: 1"_s;
    // The text of the second loc is complete, yet it is dropped because its element never closes
    // properly.
    QTest::newRow("mismatched tag") << QByteArray("<urlset>\n<url><loc>https://a.example/1</loc></url>\n"
                                                  "<url><loc>https://a.example/2</lox></url>\n</urlset>")
                                    << Sitemap::Kind::UrlSet << one << u"malformed XML at line 3"_s;
    QTest::newRow("undeclared entity") << QByteArray("<urlset>\n<url><loc>https://a.example/1</loc></url>\n"
                                                     "<url><loc>https://a.example/&page;</loc></url>\n</urlset>")
                                       << Sitemap::Kind::UrlSet << one << u"line 3: Entity 'page' not declared"_s;

    const QString html = u"not a sitemap: the root element is <html>"_s;
    // This doctype must not be reported as a DTD, unlike the urlset ones in refusesDtds_data: for
    // a web page the root element is the more useful thing to name.
    QTest::newRow("HTML page") << QByteArray("<!DOCTYPE html>\n<html><head><title>Home</title></head>\n<body>"
                                             "<a href=\"/x\">x</a><br></body></html>")
                               << Sitemap::Kind::NotASitemap << QByteArrayList() << html;
    // The urlset buried in the page must not be read, since only the root element decides the
    // kind.
    QTest::newRow("HTML page, lower-case doctype")
        << QByteArray("<!doctype html><html><body><urlset><url><loc>https://x/</loc></url></urlset>")
        << Sitemap::Kind::NotASitemap << QByteArrayList() << html;
    // A byte order mark and a comment come before the root. The unquoted attribute is not
    // well-formed XML, but the root must still be named instead of a syntax error.
    QTest::newRow("HTML page, comment, unquoted attribute") << QByteArray("\xef\xbb\xbf<!-- x --><html lang=en><body>")
                                                            << Sitemap::Kind::NotASitemap << QByteArrayList() << html;
    QTest::newRow("other XML") << QByteArray("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel/></rss>")
                               << Sitemap::Kind::NotASitemap << QByteArrayList()
                               << u"not a sitemap: the root element is <rss>"_s;
    // The fault comes before any root element, so the kind cannot be known and is NotASitemap,
    // whereas a fault after the root leaves it at UrlSet.
    QTest::newRow("plain text") << QByteArray("User-agent: *\nDisallow: /\n") << Sitemap::Kind::NotASitemap
                                << QByteArrayList() << u"malformed XML at line 1, before the root element"_s;
    QTest::newRow("empty") << QByteArray(" \n") << Sitemap::Kind::NotASitemap << QByteArrayList()
                           << u"the file is empty"_s;
}

void TestSitemapReader::reads()
{
    QFETCH(QByteArray, body);
    QFETCH(Sitemap::Kind, kind);
    QFETCH(QByteArrayList, locations);
    QFETCH(QString, problem);

    const Sitemap plain = readSitemap(body);
    QCOMPARE(plain.kind, kind);
    QCOMPARE(QByteArrayList(plain.locations.begin(), plain.locations.end()), locations);
    QCOMPARE(plain.entriesPastLimit, qsizetype(0));
    // An empty expectation needs its own branch, because contains() is true of any string when
    // asked for an empty one and would let an unexpected problem through.
    if (problem.isEmpty())
        QCOMPARE(plain.problem, QString());
    else
        QVERIFY2(plain.problem.contains(problem), qPrintable(plain.problem));

    // Compared with the plain result and not with the row, so the full problem text must match
    // too, including what the contains() check above leaves open.
    const Sitemap zipped = readSitemap(gzipped(body));
    QCOMPARE(zipped.kind, plain.kind);
    QCOMPARE(zipped.locations, plain.locations);
    QCOMPARE(zipped.problem, plain.problem);
}

// Whatever the DTD holds, nothing of it is expanded nor fetched: the file is refused at the DTD.
void TestSitemapReader::refusesDtds_data()
{
    QTest::addColumn<QByteArray>("body");

    // Each entity refers ten times to the one before it, so lol1 is 10 copies of "lol", lol2 is
    // 100, and lol9 would be 1,000,000,000 copies, about 3 GB of text.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE urlset [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&lol" + QByteArray::number(i - 1) + ';';
        laughs += "\">\n";
    }
    laughs += "]>\n<urlset><url><loc>https://a.example/&lol9;</loc></url></urlset>";
    QTest::newRow("billion laughs") << laughs;
    // The entity e exists only if %p; is expanded, so this covers declarations that are themselves
    // produced by an entity.
    QTest::newRow("parameter entities") << QByteArray(
        "<!DOCTYPE urlset [<!ENTITY % p \"<!ENTITY e 'https://evil.example/'>\"> %p;]>"
        "<urlset><url><loc>&e;</loc></url></urlset>");
    QTest::newRow("external entity") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE urlset [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<urlset><url><loc>https://a.example/&x;</loc></url></urlset>");
    // Nothing in the body uses an entity here. Naming an outside DTD is enough for refusal,
    // although the urlset itself is well formed.
    QTest::newRow("external DTD") << QByteArray("<!DOCTYPE urlset SYSTEM \"https://evil.example/s.dtd\">"
                                                "<urlset><url><loc>https://a.example/</loc></url></urlset>");
}

void TestSitemapReader::refusesDtds()
{
    QFETCH(QByteArray, body);
    for (const QByteArray& file : {body, gzipped(body)}) {
        const Sitemap sitemap = readSitemap(file);
        QCOMPARE(sitemap.kind, Sitemap::Kind::NotASitemap);
        QVERIFY(sitemap.locations.empty());
        QCOMPARE(sitemap.problem, u"the file declares a DTD (<!DOCTYPE urlset>)"_s);
    }
}

// A file of exactly the limit is read; one byte more, plain or once inflated, is refused whole.
void TestSitemapReader::sizeLimit_data()
{
    QTest::addColumn<bool>("gzip");
    // A slack of -1 sets the limit one byte below the size of the file.
    QTest::addColumn<qsizetype>("slack"); // the limit less the file's size
    QTest::addColumn<QString>("problem");
    QTest::newRow("plain, at the limit") << false << qsizetype(0) << QString();
    QTest::newRow("plain, past it") << false << qsizetype(-1) << u"the file is larger than %1 bytes"_s;
    QTest::newRow("gzip, at the limit") << true << qsizetype(0) << QString();
    QTest::newRow("gzip, past it") << true << qsizetype(-1) << u"the file is larger than %1 bytes uncompressed"_s;
}

void TestSitemapReader::sizeLimit()
{
    QFETCH(bool, gzip);
    QFETCH(qsizetype, slack);
    QFETCH(QString, problem);
    // Large enough that the gzip reader passes the limit inside one of its pieces, not at their edge.
    const QByteArray xml = urlSetOf(numberedPages(5000));
    SitemapLimits limits;
    // The limit is taken from the uncompressed size for the gzip rows as well, because that is the
    // size the limit applies to.
    limits.maxBytes = xml.size() + slack;
    const Sitemap sitemap = readSitemap(gzip ? gzipped(xml) : xml, limits);
    if (problem.isEmpty()) {
        QCOMPARE(sitemap.kind, Sitemap::Kind::UrlSet);
        QCOMPARE(sitemap.locations.size(), size_t(5000));
        QCOMPARE(sitemap.problem, QString());
    } else {
        QCOMPARE(sitemap.kind, Sitemap::Kind::NotASitemap);
        QVERIFY(sitemap.locations.empty());
        // The %1 in the row is filled in here, as the limit is only known once the file has been
        // built.
        QCOMPARE(sitemap.problem, problem.arg(limits.maxBytes));
    }
}

// 60 MB of blanks in a urlset gzip to some 60 KB: refused as larger than the default 50 MB.
void TestSitemapReader::refusesGzipBomb()
{
    const QByteArray blanks(1024 * 1024, ' ');
    // The location stands before the blanks, so it is inflated well before the limit is passed.
    // The empty result checked below shows that it is discarded and not kept as a partial read.
    std::vector<QByteArrayView> pieces{"<urlset><url><loc>https://a.example/</loc></url>"};
    // Adds 60 views of the same buffer, so the test holds 1 MiB of blanks and not 60. The buffer
    // must outlive the views.
    pieces.insert(pieces.end(), 60, blanks);
    pieces.push_back("</urlset>");
    const QByteArray bomb = gzipped(pieces);
    // Makes sure the compressed file is far below the limit, so that the refusal can only come
    // from its inflated size.
    QVERIFY(bomb.size() < 100 * 1024);

    const Sitemap sitemap = readSitemap(bomb);
    QCOMPARE(sitemap.kind, Sitemap::Kind::NotASitemap);
    QVERIFY(sitemap.locations.empty());
    QCOMPARE(sitemap.problem, u"the file is larger than 52428800 bytes uncompressed"_s);
}

void TestSitemapReader::countsEntriesPastLimit()
{
    const std::vector<QByteArray> pages = numberedPages(60'000);
    const Sitemap sitemap = readSitemap(urlSetOf(pages));
    QCOMPARE(sitemap.kind, Sitemap::Kind::UrlSet);
    // The first 50,000 are kept in file order and the other 10,000 are only counted. Passing this
    // limit is reported as a problem but does not refuse the file.
    QCOMPARE(sitemap.locations, std::vector<QByteArray>(pages.begin(), pages.begin() + 50'000));
    QCOMPARE(sitemap.entriesPastLimit, qsizetype(10'000));
    QCOMPARE(sitemap.problem, u"10000 <loc> entries past the limit of 50000 were not kept"_s);
}

void TestSitemapReader::damagedGzip_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("keepsSome"); // what came before the fault is read, else the file is refused
    QTest::addColumn<QString>("problem");

    const QByteArray whole = gzipped(urlSetOf(numberedPages(2000)));
    QByteArray badCrc = whole;
    // A gzip member ends with eight bytes: a four-byte checksum, then the four-byte uncompressed
    // length, both low byte first. This flips a bit in the first byte of the checksum, and the
    // next change flips one in the last byte of the length.
    badCrc[badCrc.size() - 8] = char(badCrc[badCrc.size() - 8] ^ 1);
    QByteArray badLength = whole;
    badLength[badLength.size() - 1] = char(badLength[badLength.size() - 1] ^ 1);
    QByteArray badMethod = whole;
    // The third header byte names the compression method, and 8, deflate, is the one gzip uses.
    badMethod[2] = 7;

    QTest::newRow("cut in half") << whole.left(whole.size() / 2) << true << u"the gzip data ends early, after "_s;
    // The compressed data is complete here and only the checks after it are missing. That counts
    // as ending early, not as corrupt.
    QTest::newRow("trailer missing") << whole.left(whole.size() - 8) << true << u"the gzip data ends early"_s;
    // Nothing is inflated, so there is no root element to recognise and the file is refused,
    // although a cut is otherwise tolerated.
    QTest::newRow("magic bytes only") << QByteArray("\x1f\x8b") << false
                                      << u"the gzip data ends early, after 0 bytes uncompressed; the file is empty"_s;
    // The mismatch shows up only after the data has been inflated, yet none of what was read may
    // be kept.
    QTest::newRow("wrong checksum") << badCrc << false << u"the gzip data is corrupt (incorrect data check)"_s;
    QTest::newRow("wrong length") << badLength << false << u"the gzip data is corrupt (incorrect length check)"_s;
    QTest::newRow("unknown method") << badMethod << false << u"the gzip data is corrupt ("_s;
}

// Gzip data cut short keeps what it held before the cut; corrupt data is refused.
void TestSitemapReader::damagedGzip()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, keepsSome);
    QFETCH(QString, problem);
    const std::vector<QByteArray> pages = numberedPages(2000);
    const Sitemap sitemap = readSitemap(body);
    // Only the start is compared, since the byte count and further text can follow it.
    QVERIFY2(sitemap.problem.startsWith(problem), qPrintable(sitemap.problem));
    if (keepsSome) {
        QCOMPARE(sitemap.kind, Sitemap::Kind::UrlSet);
        QVERIFY(!sitemap.locations.empty());
        // Must come before the next check, which would otherwise step past the end of pages if too
        // many locations came back.
        QVERIFY(sitemap.locations.size() <= pages.size());
        // The kept locations must be an exact prefix, so an address cut in the middle would fail
        // here.
        QCOMPARE(sitemap.locations, std::vector<QByteArray>(pages.begin(), pages.begin() + sitemap.locations.size()));
    } else {
        QCOMPARE(sitemap.kind, Sitemap::Kind::NotASitemap);
        QVERIFY(sitemap.locations.empty());
    }
}

// Members one after another are one file, as gzip makes them; bytes after the last are not a member.
void TestSitemapReader::gzipMembersAndTrailingBytes()
{
    const QByteArray xml = urlSetOf(numberedPages(3));
    // Lands after "</u" of the first closing url tag, so the border between the members falls
    // inside a tag. Neither half is well formed alone, and the three pages come out only if the
    // inflated halves are joined before parsing.
    const qsizetype half = xml.indexOf("</url>") + 3;
    const QByteArray members = gzipped(xml.left(half)) + gzipped(xml.mid(half));
    // Zero bytes do not begin with the gzip magic, so they must be ignored without a problem being
    // reported.
    const QByteArray trailing = gzipped(xml) + QByteArray(16, '\0');
    for (const QByteArray& body : {members, trailing}) {
        const Sitemap sitemap = readSitemap(body);
        QCOMPARE(sitemap.kind, Sitemap::Kind::UrlSet);
        QCOMPARE(sitemap.locations, numberedPages(3));
        QCOMPARE(sitemap.problem, QString());
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSitemapReader)
#include "tst_sitemapreader.moc"
