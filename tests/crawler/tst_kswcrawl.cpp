// What the engine does with a site: the category of every kind of link, scope, robots.txt and robots
// meta tags, query strings and case, redirects and loops, rate limits, silent servers, oversized
// bodies, and the reports that say so.
#include "EngineHarness.h"
#include "SiteServer.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestKswCrawl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void categoriesOfLinks();
    void scopeAndExternalLinks();
    void siteOnAnIpv6Literal();
    void silentHostIsGivenUp_data();
    void silentHostIsGivenUp();
    void robotsTxtDecidesWhatIsFetched_data();
    void robotsTxtDecidesWhatIsFetched();
    void robotsMetaTagsAndHeaders_data();
    void robotsMetaTagsAndHeaders();
    void queryStringsAndCase_data();
    void queryStringsAndCase();
    void reportShowsWhatToFixAndEscapesTheSite();
};

namespace {

QString categoryOf(const EngineHarness& harness, const QString& target)
{
    const QStringList row = harness.linkRow(target);
    return row.size() > 3 ? row.at(3) : u"<no row>"_s;
}

} // namespace

void TestKswCrawl::categoriesOfLinks()
{
    SiteServer site;
    QVERIFY(site.listen());
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QByteArray closedUrl = "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/x";
    closed.close();
    const QByteArray tlsUrl = "https://127.0.0.1:" + QByteArray::number(site.port()) + "/tls";

    site.page("/", linksPage({"/ok", "/moved", "/gone", "/error", "/busy", "/busier", "/silent", "/huge", "/loop-a",
                              "/skip-me", "/to-ftp", closedUrl, tlsUrl}) +
                       "<img src=\"/head-refused\" alt=\"checked with HEAD, then GET\">");
    site.page("/ok", "<title>OK</title>");
    site.route("/moved", SiteResponse::redirect("/ok"));
    site.route("/gone", SiteResponse::html("gone", 404));
    site.route("/error", SiteResponse::html("error", 503));
    site.routeSequence("/busy", {SiteResponse::html("wait", 429).header("Retry-After", "1"), SiteResponse::html("ok")});
    site.route("/busier", SiteResponse::html("wait", 429).header("Retry-After", "1"));
    SiteResponse silent;
    silent.neverAnswer = true;
    site.route("/silent", silent);
    site.page("/huge",
              "<title>Huge</title><a href=\"/early\">e</a>" + QByteArray(200 * 1024, ' ') + "<a href=\"/late\">l</a>");
    site.page("/early", "<title>Early</title>");
    site.page("/late", "<title>Late</title>");
    site.route("/loop-a", SiteResponse::redirect("/loop-b", 302));
    site.route("/loop-b", SiteResponse::redirect("/loop-a", 307));
    site.route("/to-ftp", SiteResponse::redirect("ftp://127.0.0.1/file"));
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.IgnoreURLsString = u"skip-ME$"_s;
    harness.writeProject();
    SiteResponse headRefused = SiteResponse::html("image");
    headRefused.headStatus = 405;
    site.route("/head-refused", headRefused);

    const EngineHarness::Result result = harness.run({u"--timeout=2"_s, u"--max-body-kib=64"_s});
    QCOMPARE(result.exitCode, 0);
    const auto url = [&site](const char* target) { return site.url(QString::fromLatin1(target)); };
    QCOMPARE(categoryOf(harness, url("/ok")), u"ok"_s);
    QCOMPARE(categoryOf(harness, url("/moved")), u"redirected"_s);
    QCOMPARE(harness.linkRow(url("/moved")).at(4), u"to "_s + url("/ok"));
    QCOMPARE(categoryOf(harness, url("/gone")), u"broken"_s);
    QCOMPARE(harness.linkRow(url("/gone")).at(2), u"404"_s);
    QCOMPARE(categoryOf(harness, url("/error")), u"broken"_s);
    QCOMPARE(categoryOf(harness, url("/busy")), u"ok"_s);
    QCOMPARE(site.count("/busy"), 2);
    QCOMPARE(categoryOf(harness, url("/busier")), u"rate-limited"_s);
    QCOMPARE(site.count("/busier"), 3); // retried once after the wait, and once more at the end
    QCOMPARE(categoryOf(harness, url("/silent")), u"timed out"_s);
    QCOMPARE(categoryOf(harness, url("/loop-a")), u"broken"_s);
    QVERIFY(harness.linkRow(url("/loop-a")).at(4).startsWith(u"redirect loop"_s));
    QCOMPARE(categoryOf(harness, url("/skip-me")), u"ignored"_s);
    QCOMPARE(site.count("/skip-me"), 0);
    QCOMPARE(categoryOf(harness, url("/to-ftp")), u"failed"_s);
    QCOMPARE(categoryOf(harness, QString::fromLatin1(closedUrl)), u"unreachable host"_s);
    QCOMPARE(categoryOf(harness, QString::fromLatin1(tlsUrl)), u"TLS failure"_s);
    QCOMPARE(categoryOf(harness, url("/head-refused")), u"ok"_s);
    QCOMPARE(site.count("/head-refused", "HEAD"), 1);
    QCOMPARE(site.count("/head-refused", "GET"), 1);
    // The oversized page is read up to the cap: links before it are followed, those after it are not.
    QCOMPARE(categoryOf(harness, url("/huge")), u"ok"_s);
    QCOMPARE(site.count("/early"), 1);
    QCOMPARE(site.count("/late"), 0);
    QVERIFY2(harness.logText().contains(u"body cut at 64 KiB"_s), qPrintable(harness.logText()));
    // Each URL was fetched once, pages with GET, whatever the number of links to it.
    QCOMPARE(site.count("/ok"), 1);
    QCOMPARE(site.count("/", "GET"), 1);
    const QString agent = harness.settings.UserAgent.selectedText();
    for (const SiteRequest& request : site.requests()) {
        QCOMPARE(QString::fromUtf8(request.headers.value("user-agent")), agent);
        // A server on this machine is not asked to compress: that costs both sides more than it saves.
        QVERIFY(!request.headers.contains("accept-encoding"));
    }
}

void TestKswCrawl::scopeAndExternalLinks()
{
    SiteServer site;
    QVERIFY(site.listen());
    SiteServer other;
    QVERIFY(other.listen(QHostAddress(u"127.0.0.2"_s)));
    const QByteArray external = other.url(u"/page"_s).toLatin1();
    site.page("/docs/", linksPage({"/docs/a", "/blog/", external}) + "<img src=\"/docs/img.png\" alt=\"\">");
    site.page("/docs/a", "<title>A</title>");
    site.page("/blog/", linksPage({"/blog/post"}));
    site.route("/docs/img.png", SiteResponse::html("png"));
    other.page("/page", linksPage({"/more"}));

    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/docs/"_s);
    harness.settings.BaseURL = site.url(u"/docs/"_s);
    harness.writeProject();
    QCOMPARE(harness.run().exitCode, 0);
    QCOMPARE(site.count("/docs/a", "GET"), 1);
    QCOMPARE(site.count("/docs/img.png", "HEAD"), 1); // resources are checked, not downloaded
    QCOMPARE(site.count("/blog/", "HEAD"), 1);        // outside the base: checked, not crawled
    QCOMPARE(site.count("/blog/post"), 0);
    QCOMPARE(other.count("/page", "HEAD"), 1);
    QCOMPARE(other.count("/more"), 0);
    QCOMPARE(categoryOf(harness, QString::fromLatin1(external)), u"ok"_s);

    // With external checking off the other server hears nothing; without a base URL the blog is crawled.
    harness.settings.BaseURL.clear();
    harness.settings.CheckSiteExternalLinks = false;
    harness.writeProject();
    const int otherRequests = int(other.requests().size());
    QCOMPARE(harness.run().exitCode, 0);
    QCOMPARE(int(other.requests().size()), otherRequests);
    QCOMPARE(site.count("/blog/post"), 1);
    QVERIFY(harness.linkRow(QString::fromLatin1(external)).isEmpty());
}

// A site whose address is an IPv6 literal: its robots.txt is fetched from the bracketed origin, and
// its pages and absolute links to it are crawled like any other.
void TestKswCrawl::siteOnAnIpv6Literal()
{
    SiteServer site;
    if (!site.listen(QHostAddress::LocalHostIPv6))
        QSKIP("this machine has no IPv6 loopback");
    const QByteArray absolute = site.url(u"/b"_s).toLatin1();
    site.route("/robots.txt",
               SiteResponse::html("User-agent: *\nDisallow: /private\n").header("Content-Type", "text/plain"));
    site.page("/", linksPage({"/a", absolute, "/private"}));
    site.page("/a", "<title>A</title>");
    site.page("/b", "<title>B</title>");

    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    const EngineHarness::Result result = harness.run();
    QVERIFY2(result.exitCode == 0, result.errors.constData());
    QCOMPARE(site.count("/robots.txt"), 1);
    QCOMPARE(site.count("/a", "GET"), 1);
    QCOMPARE(site.count("/b", "GET"), 1);
    QCOMPARE(site.count("/private"), 0);
    QCOMPARE(categoryOf(harness, QString::fromLatin1(absolute)), u"ok"_s);
}

void TestKswCrawl::silentHostIsGivenUp_data()
{
    QTest::addColumn<int>("stalling");
    QTest::addColumn<int>("maxRequests");
    QTest::addColumn<int>("okLinks");
    // Four requests go out at once (the per-host limit); after three timeouts in a row the rest of the
    // host's links are settled without a request, and the host is not asked again at the end. Two
    // stalls among answers never make a streak; the two are asked once more at the end.
    QTest::newRow("all stall") << 12 << 6 << 0;
    QTest::newRow("two stall") << 2 << 14 << 10;
}

void TestKswCrawl::silentHostIsGivenUp()
{
    QFETCH(int, stalling);
    QFETCH(int, maxRequests);
    QFETCH(int, okLinks);
    SiteServer site;
    QVERIFY(site.listen());
    SiteServer silent;
    QVERIFY(silent.listen(QHostAddress(u"127.0.0.2"_s)));
    SiteResponse stall = SiteResponse::html("late");
    stall.neverAnswer = true;
    QList<QByteArray> targets;
    for (int i = 0; i < 12; ++i) {
        const QByteArray path = "/s" + QByteArray::number(i);
        silent.route(path, i < stalling ? stall : SiteResponse::html("<title>S</title>"));
        targets << silent.url(QString::fromLatin1(path)).toLatin1();
    }
    site.page("/", linksPage(targets));

    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    QCOMPARE(harness.run({u"--timeout=2"_s}).exitCode, 0);
    int requests = 0;
    for (const SiteRequest& request : silent.requests())
        requests += request.target.startsWith("/s") ? 1 : 0;
    QVERIFY2(requests <= maxRequests, qPrintable(QString::number(requests)));
    int ok = 0;
    int timedOut = 0;
    for (const QByteArray& target : targets) {
        const QString category = categoryOf(harness, QString::fromLatin1(target));
        ok += category == u"ok" ? 1 : 0;
        timedOut += category == u"timed out" ? 1 : 0;
    }
    QCOMPARE(ok, okLinks);
    QCOMPARE(timedOut, 12 - okLinks);
    if (okLinks == 0)
        QVERIFY2(harness.report(u"links.csv"_s).contains(u"the host stopped answering"_s), "no row says why");
}

void TestKswCrawl::robotsTxtDecidesWhatIsFetched_data()
{
    QTest::addColumn<int>("robotsStatus");
    QTest::addColumn<QByteArray>("robots");
    QTest::addColumn<bool>("useRobots");
    QTest::addColumn<QString>("privateCategory");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QByteArray>("location"); // of a robots.txt that redirects
    QTest::addColumn<QString>("note");        // how the log's line on robots.txt ends, when given
    const QByteArray rules =
        "User-agent: *\nDisallow: /\n\nUser-agent: Kestrow\nDisallow: /private\nAllow: /private/open\n";
    QTest::newRow("own group") << 200 << rules << true << u"excluded by robots.txt"_s << u"Disallow: /private"_s
                               << QByteArray() << QString();
    QTest::newRow("switched off") << 200 << rules << false << u"ok"_s << QString() << QByteArray() << QString();
    QTest::newRow("404 allows all") << 404 << QByteArray("Disallow: /") << true << u"ok"_s << QString() << QByteArray()
                                    << u"answered 404, taken as no robots.txt"_s;
    QTest::newRow("503 disallows all") << 503 << QByteArray() << true << u"excluded by robots.txt"_s
                                       << u"robots.txt answered 503: all disallowed"_s << QByteArray() << QString();
    // A robots.txt whose redirects cannot be followed is not there: it allows all, like a missing one.
    const QString notFollowed = u"redirect to an address that is not an http or https URL, taken as no robots.txt"_s;
    QTest::newRow("redirect to file:") << 301 << QByteArray("Disallow: /") << true << u"ok"_s << QString()
                                       << QByteArray("file:///etc/passwd") << notFollowed;
    QTest::newRow("redirect to ftp:") << 302 << QByteArray() << true << u"ok"_s << QString()
                                      << QByteArray("ftp://127.0.0.1/robots.txt") << notFollowed;
    QTest::newRow("redirect to javascript:")
        << 307 << QByteArray() << true << u"ok"_s << QString() << QByteArray("javascript:alert(1)") << notFollowed;
    QTest::newRow("redirect to no URL") << 301 << QByteArray() << true << u"ok"_s << QString() << QByteArray("http://")
                                        << notFollowed;
    QTest::newRow("more than five redirects")
        << 301 << QByteArray() << true << u"ok"_s << QString() << QByteArray("/loop")
        << u"more than 5 redirects, taken as no robots.txt"_s;
}

void TestKswCrawl::robotsTxtDecidesWhatIsFetched()
{
    QFETCH(int, robotsStatus);
    QFETCH(QByteArray, robots);
    QFETCH(bool, useRobots);
    QFETCH(QString, privateCategory);
    QFETCH(QString, rule);
    QFETCH(QByteArray, location);
    QFETCH(QString, note);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", linksPage({"/private/a", "/private/open/b", "/public"}));
    for (const char* target : {"/private/a", "/private/open/b", "/public"})
        site.page(target, "<title>T</title>");
    SiteResponse file;
    file.status = robotsStatus;
    file.body = robots;
    if (!location.isEmpty())
        file.header("Location", location);
    site.route("/robots.txt", file);
    site.route("/loop", SiteResponse::redirect("/loop"));
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.UseRobotsTextFile = useRobots;
    harness.writeProject();

    const EngineHarness::Result result = harness.run();
    if (robotsStatus == 503) {
        // Asked once more after a backoff, then not even the start page may be fetched: the crawl
        // cannot complete, and says why.
        QCOMPARE(result.exitCode, 4);
        QCOMPARE(site.count("/robots.txt"), 2);
        QVERIFY(harness.logText().contains(rule));
        QCOMPARE(site.count("/"), 0);
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(harness.logText()));
    QCOMPARE(site.count("/robots.txt"), useRobots ? 1 : 0);
    if (!note.isEmpty())
        QVERIFY2(harness.logText().contains(u"robots.txt  "_s + site.url(u"/robots.txt  "_s) + note),
                 qPrintable(harness.logText()));
    QCOMPARE(categoryOf(harness, site.url(u"/private/a"_s)), privateCategory);
    QCOMPARE(site.count("/private/a"), privateCategory == u"ok" ? 1 : 0);
    QCOMPARE(categoryOf(harness, site.url(u"/private/open/b"_s)), u"ok"_s);
    if (!rule.isEmpty()) {
        QCOMPARE(harness.linkRow(site.url(u"/private/a"_s)).at(4), rule);
        QVERIFY(harness.report(u"default.htm"_s).contains(rule));
    }
}

void TestKswCrawl::robotsMetaTagsAndHeaders_data()
{
    QTest::addColumn<QByteArray>("meta");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("useMeta");
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<bool>("followed");
    QTest::newRow("plain") << QByteArray() << QByteArray() << true << true << true;
    QTest::newRow("noindex") << QByteArray("noindex") << QByteArray() << true << false << true;
    QTest::newRow("nofollow") << QByteArray("nofollow") << QByteArray() << true << true << false;
    QTest::newRow("none") << QByteArray("none") << QByteArray() << true << false << false;
    QTest::newRow("header") << QByteArray() << QByteArray("noindex, nofollow") << true << false << false;
    QTest::newRow("switched off") << QByteArray("none") << QByteArray("none") << false << true << true;
}

void TestKswCrawl::robotsMetaTagsAndHeaders()
{
    QFETCH(QByteArray, meta);
    QFETCH(QByteArray, header);
    QFETCH(bool, useMeta);
    QFETCH(bool, indexed);
    QFETCH(bool, followed);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", linksPage({"/tagged"}));
    SiteResponse tagged =
        SiteResponse::html("<html><head><title>Tagged page</title>" +
                           (meta.isEmpty() ? QByteArray() : "<meta name=\"robots\" content=\"" + meta + "\">") +
                           "</head><body><a href=\"/beyond\">beyond</a></body></html>");
    if (!header.isEmpty())
        tagged.header("X-Robots-Tag", header);
    site.route("/tagged", tagged);
    site.page("/beyond", "<title>Beyond</title>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.UseRobotsMetaTag = useMeta;
    harness.writeProject();

    QCOMPARE(harness.run().exitCode, 0);
    QCOMPARE(harness.report(u"default.htm"_s).contains(u">Tagged page</a>"_s), indexed);
    QCOMPARE(site.count("/beyond"), followed ? 1 : 0);
}

void TestKswCrawl::queryStringsAndCase_data()
{
    QTest::addColumn<bool>("keepQuery");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("fetched");
    QTest::newRow("defaults") << false << false << QStringList{u"/p"_s};
    QTest::newRow("queries kept") << true << false << QStringList{u"/p"_s, u"/p?a=1"_s, u"/p?a=2"_s};
    QTest::newRow("case counts") << false << true << QStringList{u"/p"_s, u"/P"_s};
}

void TestKswCrawl::queryStringsAndCase()
{
    QFETCH(bool, keepQuery);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, fetched);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", linksPage({"/p", "/p?a=1", "/p?a=2", "/P"}));
    for (const char* target : {"/p", "/p?a=1", "/p?a=2", "/P"})
        site.page(target, "<title>P</title>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.UseURLQueryStrings = keepQuery;
    harness.settings.CaseSensitiveServer = caseSensitive;
    harness.writeProject();

    QCOMPARE(harness.run({u"--no-sitemaps"_s, u"--soft-404-check=no"_s}).exitCode, 0); // the links' requests alone
    QStringList requested;
    for (const SiteRequest& request : site.requests()) {
        if (request.target != "/" && request.target != "/robots.txt")
            requested << QString::fromLatin1(request.target);
    }
    requested.sort();
    fetched.sort();
    QCOMPARE(requested, fetched);
}

void TestKswCrawl::reportShowsWhatToFixAndEscapesTheSite()
{
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<html><head><title>Acme | Home</title></head><body>"
                   "<a href=\"/about\">=1+1</a><a href=\"/frames\">Frames</a>"
                   "<a href=\"/missing?x=<b>\">The &lt;missing&gt; page</a></body></html>");
    site.page("/about",
              "<title>Acme | About &lt;script&gt;alert(1)&lt;/script&gt;</title><a href=\"/missing\">again</a>");
    site.page("/frames", "<frameset><frame src=\"/framed\"></frameset>");
    site.page("/framed", "<title>Framed</title>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.TOCPrefix = u"Acme | "_s;
    harness.writeProject();

    QCOMPARE(harness.run().exitCode, 0);
    const QString report = harness.report(u"default.htm"_s);
    QCOMPARE(report.count(u"<script>"_s), 1); // the page's own filter, at its end; none from the site
    QVERIFY(report.indexOf(u"<script>"_s) > report.lastIndexOf(u"</table>"_s));
    QVERIFY(report.contains(u">About &lt;script&gt;alert(1)&lt;/script&gt;</a>"_s));
    QVERIFY(report.contains(u">Home</a>"_s));
    QVERIFY(report.contains(u">Framed</a>"_s)); // frame sources are followed
    QVERIFY(!report.contains(u"Acme | "_s));
    // The broken link is listed under each page it is on, with its text there.
    const QString missing = site.url(u"/missing"_s);
    const qsizetype onHome = report.indexOf(u"<h3>On <a href=\""_s + site.url(u"/"_s) + u'"');
    const qsizetype onAbout = report.indexOf(u"<h3>On <a href=\""_s + site.url(u"/about"_s) + u'"');
    QVERIFY(onHome > 0 && onAbout > onHome);
    QVERIFY(report.indexOf(u"The &lt;missing&gt; page"_s, onHome) < onAbout);
    QVERIFY(report.indexOf(u"<td>again</td>"_s, onAbout) > onAbout);
    const QString byPage = report.mid(report.indexOf(u"<h2 id=\"by-page\">"_s));
    QCOMPARE(byPage.count(u"<td class=\"bad\">broken: HTTP 404</td>"_s), 2);
    // The link list has every checked link with its page, and a spreadsheet-safe text.
    const QList<QStringList> rows = harness.linkRows();
    QCOMPARE(rows.size(), 5);
    QCOMPARE(harness.linkRow(site.url(u"/about"_s)).at(5), u"'=1+1"_s);
    QCOMPARE(harness.linkRow(missing),
             (QStringList{site.url(u"/"_s), missing, u"404"_s, u"broken"_s, u"HTTP 404"_s, u"The <missing> page"_s}));
}

QTEST_GUILESS_MAIN(TestKswCrawl)
#include "tst_kswcrawl.moc"
