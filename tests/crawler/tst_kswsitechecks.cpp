// What a site owner fixes after the broken links, as the engine finds it on a site served here: the
// sitemaps the site declares (an index with a compressed child, entries broken, redirected, excluded,
// noindex, outside the scope and on another host, a page only the sitemap reaches), hostile sitemaps,
// canonical links and language alternates, and a host that answers a missing page with 200.
#include "EngineHarness.h"
#include "Gzipped.h"
#include "SiteServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Serves small sites from the test process, lets the engine crawl them and compares what it
// reports in links.json, on the main page and in the log. The helpers at the top build the
// sitemaps and reduce the engine's output to sorted lines and single counts, so that a test can
// state its full expectation as text. URLs are put into the sitemap unescaped, so callers must
// pass ones that are valid inside XML. Each test uses its own server and harness, and the server
// must listen before its address is written into robots.txt, sitemaps and settings.
QByteArray urlSet(const QList<QByteArray>& urls)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const QByteArray& url : urls)
        xml += "<url><loc>" + url + "</loc></url>\n";
    return xml + "</urlset>\n";
}

// Also serves the robots.txt files, with text/plain as the type, and compressed sitemaps, whose
// body is passed in already packed.
SiteResponse xmlFile(const QByteArray& body, const QByteArray& type = "application/xml")
{
    SiteResponse response;
    response.body = body;
    response.header("Content-Type", type);
    return response;
}

// The findings of links.json as "finding|url|related|detail" lines, URLs relative to base.
QStringList findingsOf(const QString& json, const QString& base)
{
    QStringList lines;
    // A null value becomes "-", and an address on the test site loses its changing port: base +
    // "/site/a.html" gives "/site/a.html". Other hosts keep their full address. The detail text is
    // not shortened, which is why some expected lines contain the base.
    const auto relative = [&base](const QJsonValue& value) {
        QString text = value.isNull() ? u"-"_s : value.toString();
        return text.startsWith(base) ? text.mid(base.size()) : text;
    };
    // Missing or unreadable JSON gives an empty list and no error, so a test that expects no
    // findings would need a further check.
    for (const QJsonValue& value : QJsonDocument::fromJson(json.toUtf8()).object().value(u"findings"_s).toArray()) {
        const QJsonObject finding = value.toObject();
        lines << finding.value(u"finding"_s).toString() + u'|' + relative(finding.value(u"url"_s)) + u'|' +
                     relative(finding.value(u"related"_s)) + u'|' + finding.value(u"detail"_s).toString();
    }
    // Sorting removes any dependence on the order in which the engine writes its findings.
    // Expected lists have to be in the same order.
    lines.sort();
    return lines;
}

// The count the main page's contents give a section.
QString contentsCount(const QString& mainPage, const QString& anchor)
{
    // Accepts the count with or without the highlighting span: both ": 3<" and ": <span
    // class="bad">3<" give "3". A section that is not in the contents gives an empty string, which
    // differs from "0".
    const QRegularExpression item(u"<li><a href=\"#"_s + anchor + u"\">[^<]*</a>: (?:<span class=\"bad\">)?([^<]*)<"_s);
    return item.match(mainPage).captured(1);
}

} // namespace

class TestKswSiteChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sitemapsCanonicalsAndAlternates();
    void hostileSitemapsAreRefused();
    void softNotFoundOnAHostThatAnswersMissingPages_data();
    void softNotFoundOnAHostThatAnswersMissingPages();
    void checksTurnedOff();
};

// Gives each page or sitemap entry one particular condition, then compares the complete list of
// findings, so a false alarm fails the test as much as a missed one.
void TestKswSiteChecks::sitemapsCanonicalsAndAlternates()
{
    SiteServer site;
    QVERIFY(site.listen());
    const QByteArray base = site.url().toUtf8();
    const QByteArray s = base + "/site/";
    // Declares the sitemap index and also forbids /site/private/, so that one sitemap entry is
    // excluded by the site's own rules.
    site.route("/robots.txt", xmlFile("User-agent: *\nDisallow: /site/private/\nSitemap: " + base + "/maps/index.xml\n",
                                      "text/plain"));
    site.route("/maps/index.xml",
               xmlFile("<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><sitemap><loc>" + base +
                       "/maps/pages.xml.gz</loc></sitemap><sitemap><loc>" + base +
                       "/maps/more.xml</loc></sitemap></sitemapindex>"));
    site.route("/maps/pages.xml.gz",
               xmlFile(gzipped(urlSet({s + "index.html", s + "a.html", s + "orphan.html", s + "gone.html",
                                       s + "moved.html", s + "private/p.html", s + "noindex.html",
                                       base + "/elsewhere.html", "http://other.invalid/x.html"})),
                       "application/gzip"));
    // fr.html: named by an alternate of en.html, which is no link a visitor follows.
    site.route("/maps/more.xml", xmlFile(urlSet({s + "en.html", s + "fr.html"})));
    // a.html is named by a link element before the ordinary link to it comes. It must still count
    // as linked, and the expected findings hold no orphan line for it. The canonical link of this
    // page points to itself and is no finding either.
    site.page("/site/index.html", linksPage({"a.html", "noindex.html", "en.html", "c.html"},
                                            "<link rel=\"canonical\" href=\"" + s +
                                                "index.html\">"
                                                "<link rel=\"help\" href=\"a.html\">")); // before its <a>
    // The canonical link comes in the HTTP header here, as the second of two entries, so the
    // engine has to split the header and choose by rel. The relative <gone.html> resolves to
    // /site/gone.html, which is not served.
    site.route("/site/c.html", SiteResponse::html(linksPage({}))
                                   .header("Link", "</style.css>; rel=preload, "
                                                   "<gone.html>; rel=\"canonical\""));
    site.page("/site/a.html", linksPage({"index.html"}, "<link rel=\"canonical\" href=\"moved.html\">"));
    site.page("/site/noindex.html", linksPage({}, "<meta name=\"robots\" content=\"noindex\">"));
    // deep.html is in no sitemap and is linked from here alone, so it can be reached only if the
    // links of an orphan page are followed. Being linked, it is not an orphan itself.
    site.page("/site/orphan.html", linksPage({"deep.html"}, "<link rel=\"canonical\" href=\"noindex.html\">"));
    site.page("/site/deep.html", linksPage({}));
    site.route("/site/moved.html", SiteResponse::redirect(s + "a.html"));
    // The page is served although it must not be fetched, so that a count of 0 comes from obeying
    // robots.txt.
    site.page("/site/private/p.html", linksPage({}));
    // Three alternates, one finding: en.html names itself, de.html links back, and fr.html does
    // not.
    site.page("/site/en.html", linksPage({}, "<link rel=\"alternate\" hreflang=\"en\" href=\"en.html\">"
                                             "<link rel=\"alternate\" hreflang=\"de\" href=\"de.html\">"
                                             "<link rel=\"alternate\" hreflang=\"fr\" href=\"fr.html\">"));
    site.page("/site/de.html", linksPage({}, "<link rel=\"alternate\" hreflang=\"en\" href=\"en.html\">"));
    site.page("/site/fr.html", linksPage({}));

    EngineHarness harness;
    harness.settings.StartURL = QString::fromUtf8(s + "index.html");
    // The base limits the crawl to /site/, which puts /elsewhere.html out of scope although it is
    // on the same host.
    harness.settings.BaseURL = QString::fromUtf8(s);
    harness.writeProject();
    const EngineHarness::Result result = harness.run();
    QVERIFY2(result.exitCode == 0, qPrintable(harness.logText()));

    // Pages only a sitemap reaches are crawled, and their links followed.
    QCOMPARE(site.count("/site/orphan.html", "GET"), 1);
    QCOMPARE(site.count("/site/deep.html", "GET"), 1);
    QCOMPARE(site.count("/site/private/p.html"), 0);
    QCOMPARE(site.count("/elsewhere.html"), 0);

    const QString b = QString::fromUtf8(base);
    // Written in sorted order to match findingsOf(). The sitemap's address appears as the related
    // one just for the two entries that are out of scope or on another host.
    const QStringList expected = {
        u"canonical to fix|/site/a.html|/site/moved.html|redirects to "_s + b + u"/site/a.html",
        u"canonical to fix|/site/c.html|/site/gone.html|broken: HTTP 404"_s,
        u"canonical to fix|/site/orphan.html|/site/noindex.html|marked noindex"_s,
        u"hreflang without return link|/site/en.html|/site/fr.html|hreflang=\"fr\": that page names no alternate "
        u"back to this one"_s,
        u"orphan page|/site/fr.html|-|Links"_s,
        u"orphan page|/site/orphan.html|-|Links"_s,
        u"sitemap entry to fix|/elsewhere.html|/maps/pages.xml.gz|outside the crawl's scope"_s,
        u"sitemap entry to fix|/site/gone.html|-|broken: HTTP 404"_s,
        u"sitemap entry to fix|/site/moved.html|-|redirects to "_s + b + u"/site/a.html",
        u"sitemap entry to fix|/site/noindex.html|-|marked noindex"_s,
        u"sitemap entry to fix|/site/private/p.html|-|excluded by robots.txt: Disallow: /site/private/"_s,
        u"sitemap entry to fix|http://other.invalid/x.html|/maps/pages.xml.gz|on another host than its sitemap"_s,
    };
    // Joined into one string, so that a mismatch shows the lists as text and not only their first
    // differing element.
    QCOMPARE(findingsOf(harness.report(u"links.json"_s), b).join(u'\n'), expected.join(u'\n'));

    const QString mainPage = harness.report(u"default.htm"_s);
    // The section counts add up to the 12 expected lines: 2 orphans, 6 sitemap entries, 3
    // canonical links and 1 alternate.
    QCOMPARE(contentsCount(mainPage, u"orphan-pages"_s), u"2"_s);
    QCOMPARE(contentsCount(mainPage, u"sitemap-entries"_s), u"6"_s);
    QCOMPARE(contentsCount(mainPage, u"canonical"_s), u"3"_s);
    QCOMPARE(contentsCount(mainPage, u"hreflang"_s), u"1"_s);
    QCOMPARE(contentsCount(mainPage, u"soft-404"_s), u"0"_s);
    QVERIFY(mainPage.contains(u"<h2 id=\"orphan-pages\">Orphan pages</h2>"_s));
    const QString log = harness.logText();
    // Three files are the index and its two children. The entries are the 9 of pages.xml.gz and
    // the 2 of more.xml; the children listed in the index are not counted.
    QVERIFY2(log.contains(u"Sitemaps: 3 files read, 0 not read, 11 entries listed, 0 past the bounds"_s),
             qPrintable(log));
    QVERIFY2(log.contains(u"Site checks: orphan page: 2, sitemap entry to fix: 6,"_s), qPrintable(log));
}

// Three of the four declared sitemaps cannot be used and the fourth is too long. The crawl must
// still complete, with one log line giving the reason for each refusal.
void TestKswSiteChecks::hostileSitemapsAreRefused()
{
    SiteServer site;
    QVERIFY(site.listen());
    const QByteArray base = site.url().toUtf8();
    site.route("/robots.txt", xmlFile("Sitemap: " + base + "/bomb.xml.gz\nSitemap: " + base + "/laughs.xml\nSitemap: " +
                                          base + "/big.xml\nSitemap: " + base + "/missing.xml\n",
                                      "text/plain"));
    // 60 MB of blanks inside a sitemap, some 60 KB on the wire.
    site.route("/bomb.xml.gz", xmlFile(gzipped("<urlset>" + QByteArray(60 * 1024 * 1024, ' ') + "</urlset>")));
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE urlset [<!ENTITY a \"" + base + "/site/x.html\">";
    // Each entity holds ten references to the one before: b stands for 10 copies of the address in
    // a, c for 100, and j, nine steps on, for a billion. Expanding &j; would exhaust memory, so
    // the document has to be refused for its DTD.
    for (char c = 'b'; c <= 'j'; ++c)
        laughs += "<!ENTITY " + QByteArray(1, c) + " \"" +
                  QByteArray("&" + QByteArray(1, char(c - 1)) + ";").repeated(10) + "\">";
    laughs += "]>\n<urlset><url><loc>&j;</loc></url></urlset>";
    site.route("/laughs.xml", xmlFile(laughs));
    QList<QByteArray> many;
    // The addresses all differ, so none can be dropped as a duplicate before the bound on entries
    // is reached.
    for (int i = 0; i < 60'000; ++i)
        many << "http://other.invalid/" + QByteArray::number(i);
    site.route("/big.xml", xmlFile(urlSet(many)));
    site.page("/index.html", linksPage({}));

    EngineHarness harness;
    harness.settings.StartURL = QString::fromUtf8(base + "/index.html");
    harness.writeProject();
    const EngineHarness::Result result = harness.run();
    QVERIFY2(result.exitCode == 0, qPrintable(harness.logText()));
    const QString log = harness.logText();
    // A dot in these expressions does not match a line break, so the reason has to stand on the
    // same log line as the sitemap's name.
    QVERIFY2(log.contains(QRegularExpression(u"Sitemap [^ ]*/bomb.xml.gz not read: .*larger than"_s)), qPrintable(log));
    QVERIFY2(log.contains(QRegularExpression(u"Sitemap [^ ]*/laughs.xml not read: .*DTD"_s)), qPrintable(log));
    QVERIFY2(log.contains(QRegularExpression(u"Sitemap [^ ]*/missing.xml not read: answered 404"_s)), qPrintable(log));
    // Of the 60000 entries 50000 are kept and 10000 passed over. The oversized list is still
    // counted as read, cut at the bound and not refused.
    QVERIFY2(log.contains(u"Sitemaps: 1 files read, 3 not read, 60000 entries listed, 10000 past the bounds"_s),
             qPrintable(log));
    // This address occurs only inside the entity, so a request for it would mean that the entity
    // had been expanded.
    QCOMPARE(site.count("/site/x.html"), 0);
    const QString mainPage = harness.report(u"default.htm"_s);
    QCOMPARE(contentsCount(mainPage, u"sitemap-entries"_s), u"50000"_s); // on another host, each
}

void TestKswSiteChecks::softNotFoundOnAHostThatAnswersMissingPages_data()
{
    QTest::addColumn<int>("probeDelayMs");
    QTest::newRow("probes answered first") << 0;
    // The pages are read before the probes' answers are in, and compared once they are.
    QTest::newRow("pages read first") << 700;
}

// A missing page has to be recognised by comparing texts, since the server answers it like a real
// one. The result must be the same whether the engine learns what a missing page looks like before
// or after it reads the site's pages.
void TestKswSiteChecks::softNotFoundOnAHostThatAnswersMissingPages()
{
    QFETCH(int, probeDelayMs);
    SiteServer site;
    QVERIFY(site.listen());
    // The navigation and footer are the same on each page and outweigh the main text of the short
    // ones, so a comparison that did not allow for the shared frame would flag real pages too.
    const QByteArray frame = "<html><head><title>%1</title></head><body><nav><a href=\"/index.html\">Home</a> "
                             "<a href=\"/products.html\">Products</a> <a href=\"/contact.html\">Contact</a> "
                             "<a href=\"/about.html\">About us</a></nav><main>%2</main><footer>Copyright 2026 "
                             "Example Widgets Limited. All rights reserved. Privacy policy. Terms of use. "
                             "Follow us on social media.</footer></body></html>";
    const auto page = [&frame](const QByteArray& title, const QByteArray& main) {
        // Both placeholders are filled by one call, so a percent sign with a digit in the title
        // could not be taken for the second placeholder.
        return QString::fromUtf8(frame).arg(QString::fromUtf8(title), QString::fromUtf8(main)).toUtf8();
    };
    // Answers the addresses that have no page of their own. The function refers to page, and
    // through it to frame, so both must outlive the engine's run. The text repeats the requested
    // address, so two missing pages are similar but not identical.
    site.fallback([&page, probeDelayMs](const QByteArray& target) {
        SiteResponse missing = SiteResponse::html(
            page("Page not found", "<h1>Sorry, we could not find that page</h1><p>The page " + target +
                                       " does not exist or has moved. Try the home "
                                       "page or use the search box.</p>"));
        // The linked page and the guessed sitemap address are answered at once in both rows. With
        // 700 ms just the probes lag, which forces the order that the second row is about.
        if (target != "/old-offer.html" && target != "/sitemap.xml")
            missing.delayMs = probeDelayMs; // the engine's addresses that cannot exist
        return missing;
    });
    // An empty robots.txt has to be served explicitly, or the fallback would answer with its HTML
    // page. As it declares no sitemap, the engine tries /sitemap.xml.
    site.page("/robots.txt", "");
    site.page("/index.html",
              page("Example Widgets", "<h1>Welcome</h1><p>We make widgets of every size for homes and offices, "
                                      "shipped worldwide.</p><a href=\"/old-offer.html\">Last year's offer</a>"));
    site.page("/products.html", page("Products", "<h1>Products</h1><p>Small widgets, large widgets, blue widgets, "
                                                 "red widgets and widgets made to order for your business.</p>"));
    // Contact is the hardest case for a false alarm: beyond the shared frame it has little text of
    // its own.
    site.page("/contact.html", page("Contact", "<h1>Contact</h1><p>Write to us.</p>"));
    site.page("/about.html", page("About us", "<h1>About us</h1><p>A family firm since 1952.</p>"));

    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/index.html"_s);
    harness.writeProject();
    const EngineHarness::Result result = harness.run();
    QVERIFY2(result.exitCode == 0, qPrintable(harness.logText()));
    const QString b = site.url();
    const QString log = harness.logText();
    // The one expected line also states that none of the four real pages is reported.
    QVERIFY2(findingsOf(harness.report(u"links.json"_s), b).join(u'\n') ==
                 u"looks like a missing page|/old-offer.html|-|Page not found"_s,
             qPrintable(log));
    QVERIFY2(log.contains(u"looks like a missing page: 1 (1 of 1 hosts answer 200 for a missing page)"_s),
             qPrintable(log));
    if (probeDelayMs > 0) { // the page was read, and its line written, before the probes were answered
        // The order of the two log lines proves that the page was read first. If the later line
        // were absent, its index would be -1 and the check would fail as well.
        const qsizetype pageLine = log.indexOf(u"/old-offer.html  ok  page"_s);
        QVERIFY2(pageLine >= 0 && pageLine < log.indexOf(u"Soft 404 check: "_s), qPrintable(log));
    }
    // A missing sitemap answered with the same page is no sitemap, and no fault.
    QVERIFY2(log.contains(u"Sitemaps: 0 files read, 0 not read"_s), qPrintable(log));
}

// Sets up a site on which the switched-off checks would have something to find, so that silence
// comes from the options and not from a lack of material.
void TestKswSiteChecks::checksTurnedOff()
{
    SiteServer site;
    QVERIFY(site.listen());
    // Answers any other address too, so a probe or a guessed address would succeed and show up in
    // the number of requests.
    site.fallback([](const QByteArray&) { return SiteResponse::html("<html><body>Not found</body></html>"); });
    site.page("/robots.txt", "Sitemap: " + site.url(u"/map.xml"_s).toUtf8() + "\n");
    site.route("/map.xml", xmlFile(urlSet({site.url(u"/hidden.html"_s).toUtf8()})));
    site.page("/index.html", linksPage({}));
    site.page("/hidden.html", linksPage({}));

    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/index.html"_s);
    harness.writeProject();
    const EngineHarness::Result result = harness.run(
        {u"--no-sitemaps"_s, u"--soft-404-check=no"_s, u"--mixed-content-check=no"_s, u"--canonical-check=no"_s});
    QVERIFY2(result.exitCode == 0, qPrintable(harness.logText()));
    QCOMPARE(site.count("/map.xml"), 0);
    QCOMPARE(site.count("/hidden.html"), 0);
    // The total catches requests that no single count looks for, such as one for a default sitemap
    // address.
    QCOMPARE(site.requests().size(), 2); // robots.txt and the start page: no probe
    const QString mainPage = harness.report(u"default.htm"_s);
    // A skipped check must say so; "0" would claim that the site was examined and nothing was
    // found.
    QCOMPARE(contentsCount(mainPage, u"orphan-pages"_s), u"not checked"_s);
    QCOMPARE(contentsCount(mainPage, u"soft-404"_s), u"not checked"_s);
    QVERIFY(!harness.logText().contains(u"Site checks:"_s));
}

QTEST_GUILESS_MAIN(TestKswSiteChecks)
#include "tst_kswsitechecks.moc"
