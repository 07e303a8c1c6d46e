// Verdicts a user can trust: answers that say "wait" are waited for and asked again, answers from bot
// protection are blocked rather than broken, failures that pass are checked once more at the end, a
// link's #fragment is looked for on its page, a host is spared as asked, an answer's oversized headers
// are named, and bytes an answer leaves on its connection decide no other link. Each row of the main
// table is an answer (or a run of answers) of one site crawled once, with the category the link must
// get and the number of requests the server must have seen for it.
#include "EngineHarness.h"
#include "SiteServer.h"
#include "web/Fetcher.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(SiteResponse)

class TestKswVerdicts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void answersAndTheirVerdicts_data();
    void answersAndTheirVerdicts();
    void reportCountsTheLinksThatRecovered();
    void fragmentCheckCanBeTurnedOff();
    void hostIsSparedByTheServersClock_data();
    void hostIsSparedByTheServersClock();
    void oversizedHeadersAreNamed_data();
    void oversizedHeadersAreNamed();
    void bytesLeftOnAConnectionDecideNoOtherLink_data();
    void bytesLeftOnAConnectionDecideNoOtherLink();
    void unwantedBodyKeepsTheConnection_data();
    void unwantedBodyKeepsTheConnection();

private:
    SiteServer m_site;
    EngineHarness m_harness;
    EngineHarness::Result m_result;
};

namespace {

SiteResponse busy(int status, const QByteArray& retryAfter = {})
{
    SiteResponse response = SiteResponse::html("busy", status);
    if (!retryAfter.isEmpty())
        response.header("Retry-After", retryAfter);
    return response;
}

QByteArray httpDate(const QDateTime& at)
{
    return QLocale::c().toString(at.toTimeZone(QTimeZone::utc()), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s).toLatin1();
}

// The links of the start page: each row's target, and an image for the HEAD-then-GET path.
const QList<QByteArray> rowLinks = {
    "/wait-seconds",       "/wait-date",         "/wait-forever",    "/wait-always",   "/unavailable-once",
    "/unavailable-always", "/cf-header",         "/cf-page",         "/cf-503",        "/forbidden",
    "/linkedin",           "/slow-once",         "/anchors#nowhere", "/anchors#by-id", "/anchors#by-name",
    "/anchors#top",        "/anchors#caf%C3%A9", "/to-anchors#gone", "/private",
};

} // namespace

void TestKswVerdicts::initTestCase()
{
    QVERIFY(m_site.listen());
    const QByteArray challengePage =
        "<html><head><title>Just a moment...</title></head><body>"
        "<script src=\"/cdn-cgi/challenge-platform/h/g/orchestrate/chl_page/v1\"></script></body></html>";
    // robots.txt is busy at first: the crawl waits and asks again before it fetches anything else.
    m_site.routeSequence(
        "/robots.txt",
        {busy(429, "1"),
         SiteResponse::html("User-agent: *\nDisallow: /private\n").header("Content-Type", "text/plain")});
    m_site.page("/", linksPage(rowLinks) + "<img src=\"/cf-image\" alt=\"challenged image\">" +
                         "<img src=\"/head-refused.png\" alt=\"\"><img src=\"/gone.png\" alt=\"\">");
    m_site.routeSequence("/wait-seconds", {busy(429, "1"), SiteResponse::html("<title>OK</title>")});
    m_site.routeSequence("/wait-date", {busy(429, httpDate(QDateTime::currentDateTimeUtc().addSecs(1))),
                                        SiteResponse::html("<title>OK</title>")});
    m_site.routeSequence("/wait-forever", {busy(429, "99999999999999999999"), SiteResponse::html("<title>OK</title>")});
    m_site.route("/wait-always", busy(429, "1"));
    m_site.routeSequence("/unavailable-once", {busy(503), SiteResponse::html("<title>OK</title>")});
    m_site.route("/unavailable-always", busy(503));
    m_site.route("/cf-header", SiteResponse::html("<title>Attention</title>", 403).header("cf-mitigated", "challenge"));
    m_site.route("/cf-page", SiteResponse::html(challengePage, 403).header("Server", "cloudflare"));
    m_site.route("/cf-503", SiteResponse::html("wait", 503).header("CF-Mitigated", "challenge"));
    m_site.route("/cf-image", SiteResponse::html(challengePage, 403));
    SiteResponse headRefused = SiteResponse::html("png").header("Content-Type", "image/png");
    headRefused.headStatus = 405;
    m_site.route("/head-refused.png", headRefused);
    m_site.route("/forbidden", SiteResponse::html("<title>Forbidden</title>", 403).header("Server", "cloudflare"));
    m_site.route("/linkedin", SiteResponse::html("", 999));
    SiteResponse silent;
    silent.neverAnswer = true;
    m_site.routeSequence("/slow-once", {silent, SiteResponse::html("<title>OK</title>")});
    m_site.page("/anchors", "<title>Anchors</title><h2 id=\"by-id\">By id</h2><a name=\"by-name\">By name</a>"
                            "<p id=\"caf\xC3\xA9\">Accented</p>"
                            "<template><p id=\"nowhere\">not part of the page</p></template>");
    m_site.route("/to-anchors", SiteResponse::redirect("/anchors"));

    m_harness.settings.StartURL = m_site.url(u"/"_s);
    m_harness.writeProject();
    m_result = m_harness.run({u"--timeout=2"_s, u"--max-retry-after=1"_s});
    QVERIFY2(m_result.exitCode == 0, qPrintable(QString::number(m_result.exitCode) + u' ' +
                                                QString::fromUtf8(m_result.errors) + m_harness.logText()));
}

void TestKswVerdicts::answersAndTheirVerdicts_data()
{
    QTest::addColumn<QString>("link");    // the target as links.csv shows it
    QTest::addColumn<QByteArray>("path"); // what the server counts
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("requests");
    // A wait that is asked for, by seconds or by date, is waited for, and the link asked again.
    QTest::newRow("429, Retry-After in seconds") << u"/wait-seconds"_s << QByteArray("/wait-seconds") << u"ok"_s << 2;
    QTest::newRow("429, Retry-After as a date") << u"/wait-date"_s << QByteArray("/wait-date") << u"ok"_s << 2;
    // Longer than the engine waits: reported at once, not asked again.
    QTest::newRow("429, huge Retry-After")
        << u"/wait-forever"_s << QByteArray("/wait-forever") << u"rate-limited"_s << 1;
    // Asked again after the wait, and once more at the end of the crawl.
    QTest::newRow("429 always") << u"/wait-always"_s << QByteArray("/wait-always") << u"rate-limited"_s << 3;
    QTest::newRow("503 once, then 200") << u"/unavailable-once"_s << QByteArray("/unavailable-once") << u"ok"_s << 2;
    QTest::newRow("503 always") << u"/unavailable-always"_s << QByteArray("/unavailable-always") << u"broken"_s << 3;
    // Bot protection: not broken, and not asked again.
    QTest::newRow("403, cf-mitigated") << u"/cf-header"_s << QByteArray("/cf-header") << u"blocked"_s << 1;
    QTest::newRow("403, challenge page") << u"/cf-page"_s << QByteArray("/cf-page") << u"blocked"_s << 1;
    QTest::newRow("503, cf-mitigated") << u"/cf-503"_s << QByteArray("/cf-503") << u"blocked"_s << 1;
    QTest::newRow("403 challenge page, HEAD then GET")
        << u"/cf-image"_s << QByteArray("/cf-image") << u"blocked"_s << 2;
    // A link only checked is asked with HEAD; GET follows where HEAD's answer cannot be trusted, and
    // only there: a 404 is believed.
    QTest::newRow("HEAD refused with 405, then GET")
        << u"/head-refused.png"_s << QByteArray("/head-refused.png") << u"ok"_s << 2;
    QTest::newRow("404 to HEAD") << u"/gone.png"_s << QByteArray("/gone.png") << u"broken"_s << 1;
    QTest::newRow("403 without a mark") << u"/forbidden"_s << QByteArray("/forbidden") << u"broken"_s << 1;
    QTest::newRow("999") << u"/linkedin"_s << QByteArray("/linkedin") << u"blocked"_s << 1;
    QTest::newRow("timeout, then an answer at the end") << u"/slow-once"_s << QByteArray("/slow-once") << u"ok"_s << 2;
    // Fragments: the page is fetched once, whatever its links name.
    QTest::newRow("missing fragment") << u"/anchors#nowhere"_s << QByteArray("/anchors") << u"missing anchor"_s << 1;
    QTest::newRow("fragment as an id") << u"/anchors#by-id"_s << QByteArray("/anchors") << u"ok"_s << 1;
    QTest::newRow("fragment as <a name>") << u"/anchors#by-name"_s << QByteArray("/anchors") << u"ok"_s << 1;
    QTest::newRow("percent-encoded fragment") << u"/anchors#caf%C3%A9"_s << QByteArray("/anchors") << u"ok"_s << 1;
    QTest::newRow("robots.txt 429 once, then its rules")
        << u"/private"_s << QByteArray("/robots.txt") << u"excluded by robots.txt"_s << 2;
    QTest::newRow("missing fragment after a redirect")
        << u"/to-anchors#gone"_s << QByteArray("/to-anchors") << u"missing anchor"_s << 1;
}

void TestKswVerdicts::answersAndTheirVerdicts()
{
    QFETCH(QString, link);
    QFETCH(QByteArray, path);
    QFETCH(QString, category);
    QFETCH(int, requests);
    // A link to an anchor that is there is a link to its page, listed once however many anchors a page
    // names there; only a missing anchor has a row of its own.
    const qsizetype hash = link.indexOf(u'#');
    if (hash >= 0 && category != u"missing anchor"_s) {
        QVERIFY2(m_harness.linkRow(m_site.url(link)).isEmpty(), qPrintable(link + u" has a row of its own"));
        link.truncate(hash);
    }
    const QStringList row = m_harness.linkRow(m_site.url(link));
    QVERIFY2(row.size() > 4, qPrintable(link + u" has no row in links.csv"));
    QVERIFY2(row.at(3) == category, qPrintable(row.join(u" | ")));
    QCOMPARE(m_site.count(path), requests);
}

void TestKswVerdicts::reportCountsTheLinksThatRecovered()
{
    // Asked again at the end: the 429 and the 503 that never passed, and the timeout that did.
    const QString report = m_harness.report(u"default.htm"_s);
    QVERIFY2(report.contains(u"<td class=\"u\">3 links"_s) && report.contains(u"; 1 recovered"_s), qPrintable(report));
    QVERIFY(report.contains(u"Blocked (bot protection)"_s));
    QVERIFY(report.contains(u"Missing anchor (#fragment)"_s));
    // A link to a good page without the anchor is listed with what is missing.
    QVERIFY(report.contains(u"no id or anchor name &quot;nowhere&quot;"_s));
    // "#top" names no anchor: it is a link to the page itself, which is good.
    QVERIFY(m_harness.linkRow(m_site.url(u"/anchors#top"_s)).isEmpty());
    QCOMPARE(m_harness.linkRow(m_site.url(u"/anchors"_s)).value(3), u"ok"_s);
}

void TestKswVerdicts::fragmentCheckCanBeTurnedOff()
{
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", linksPage({"/anchors#nowhere", "/anchors#by-id"}));
    site.page("/anchors", "<title>Anchors</title><h2 id=\"by-id\">By id</h2>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    QCOMPARE(harness.run({u"--no-fragment-check"_s}).exitCode, 0);
    const QList<QStringList> rows = harness.linkRows();
    QCOMPARE(rows.size(), 1); // the two links are one link to the page
    QCOMPARE(rows.first().at(1), site.url(u"/anchors"_s));
    QCOMPARE(rows.first().at(3), u"ok"_s);
}

void TestKswVerdicts::hostIsSparedByTheServersClock_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("robots");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("engine option") << QStringList{u"--host-delay=150"_s} << QByteArray() << 150;
    QTest::newRow("robots.txt Crawl-delay") << QStringList() << QByteArray("User-agent: *\nCrawl-delay: 0.2\n") << 200;
    QTest::newRow("the longer of the two")
        << QStringList{u"--host-delay=100"_s} << QByteArray("User-agent: *\nCrawl-delay: 0.25\n") << 250;
}

void TestKswVerdicts::hostIsSparedByTheServersClock()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, robots);
    QFETCH(int, delayMs);
    SiteServer site;
    QVERIFY(site.listen());
    QList<QByteArray> pages;
    for (int i = 0; i < 6; ++i)
        pages << "/p" + QByteArray::number(i);
    site.page("/", linksPage(pages) + "<img src=\"/logo.png\" alt=\"\">");
    for (const QByteArray& page : pages)
        site.page(page, "<title>P</title>");
    site.route("/logo.png", SiteResponse::html("png").header("Content-Type", "image/png"));
    if (!robots.isEmpty())
        site.route("/robots.txt", SiteResponse::html(robots).header("Content-Type", "text/plain"));
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    QCOMPARE(harness.run(arguments).exitCode, 0);

    const QList<SiteRequest> requests = site.requests();
    // robots.txt, /sitemap.xml, two addresses that cannot exist, the start page, its pages and the image:
    // the crawl's own requests keep to the delay as the links' do.
    QCOMPARE(requests.size(), 1 + 1 + 2 + 1 + 6 + 1);
    for (qsizetype i = 1; i < requests.size(); ++i) {
        const qint64 gapNs = requests.at(i).receivedNs - requests.at(i - 1).receivedNs;
        QVERIFY2(gapNs >= qint64(delayMs) * 1'000'000,
                 qPrintable(QString::fromLatin1(requests.at(i).target) + u" came "_s + QString::number(gapNs / 1e6) +
                            u" ms after the request before it"));
    }
}

void TestKswVerdicts::oversizedHeadersAreNamed_data()
{
    QTest::addColumn<SiteResponse>("answer");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("detail");
    const QString tooLarge = u"the answer's headers are larger than 100 KiB"_s;
    const auto manyHeaders = [](int count) {
        SiteResponse response = SiteResponse::html("<title>Many headers</title>");
        for (int i = 0; i < count; ++i)
            response.header("X-Header-" + QByteArray::number(i), QByteArray(80, 'h'));
        return response;
    };
    QTest::newRow("10 MB header line")
        << SiteResponse::html("<title>Big</title>").header("X-Big", QByteArray(10'000'000, 'b')) << u"failed"_s
        << tooLarge;
    QTest::newRow("1 MB Location") << SiteResponse::redirect("/" + QByteArray(1'000'000, 'l')) << u"failed"_s
                                   << tooLarge;
    // Lines that each pass, together over the limit.
    QTest::newRow("1,200 header lines of 100 bytes") << manyHeaders(1'200) << u"failed"_s << tooLarge;
    QTest::newRow("900 header lines of 100 bytes are read") << manyHeaders(900) << u"ok"_s << QString();
}

void TestKswVerdicts::oversizedHeadersAreNamed()
{
    QFETCH(SiteResponse, answer);
    QFETCH(QString, category);
    QFETCH(QString, detail);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", linksPage({"/headers"}));
    site.route("/headers", answer);
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    QCOMPARE(harness.run().exitCode, 0);
    const QStringList row = harness.linkRow(site.url(u"/headers"_s));
    QVERIFY2(row.size() > 4, qPrintable(harness.report(u"links.csv"_s)));
    QCOMPARE(row.at(3), category);
    QCOMPARE(row.at(4), detail);
    QCOMPARE(site.count("/headers"), 1); // such a failure does not pass: not asked again
}

void TestKswVerdicts::bytesLeftOnAConnectionDecideNoOtherLink_data()
{
    QTest::addColumn<QByteArray>("start"); // links to /spoiler, then to /next
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("page longer than its Content-Length") << linksPage({"/spoiler", "/next"}) << QByteArray("GET");
    QTest::newRow("HEAD answered with a body")
        << QByteArray("<img src=\"/spoiler\" alt=\"\">") + linksPage({"/next"}) << QByteArray("HEAD");
}

// The answer to /spoiler is followed by a whole answer that no request asked for. Its headers fill
// the fetcher's receive buffer exactly (ReceiveBufferBytes), so it reads no further than the announced body (none after
// HEAD) and leaves the extra bytes on the kept-alive connection, every time: a request sent on it would read them as
// its answer.
void TestKswVerdicts::bytesLeftOnAConnectionDecideNoOtherLink()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, method);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", start);
    SiteResponse spoiler = SiteResponse::html("hello");
    spoiler.headerBytes = ReceiveBufferBytes;
    spoiler.excess = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    site.route("/spoiler", spoiler);
    site.page("/next", "<title>Next</title>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    // One request at a time, so that every request could go on the one kept-alive connection.
    QCOMPARE(harness.run({u"--host-delay=1"_s}).exitCode, 0);
    QCOMPARE(site.count("/spoiler", method), 1);
    QCOMPARE(harness.linkRow(site.url(u"/spoiler"_s)).value(3), u"ok"_s);
    QCOMPARE(harness.linkRow(site.url(u"/next"_s)).value(3), u"ok"_s);
    QCOMPARE(site.count("/next"), 1);
    // robots.txt, the start page and /spoiler shared one connection; only the spoiled one was left.
    QCOMPARE(site.connections(), 2);
}

void TestKswVerdicts::unwantedBodyKeepsTheConnection_data()
{
    QTest::addColumn<int>("kib");         // the unwanted body's size
    QTest::addColumn<int>("connections"); // that the crawl opened
    QTest::newRow("small: read to its end") << 100 << 1;
    QTest::newRow("large: cut, and a new connection") << 4096 << 2;
}

// A link followed as a page that answers with a document that is not HTML: the engine wants none of
// its body. A small body is read and dropped, so that the next request goes on the same connection;
// only a large one is cut, at the cost of a new connection.
void TestKswVerdicts::unwantedBodyKeepsTheConnection()
{
    QFETCH(int, kib);
    QFETCH(int, connections);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", linksPage({"/manual.pdf", "/next"}));
    site.route("/manual.pdf",
               SiteResponse::html(QByteArray(kib * 1024, 'p')).header("Content-Type", "application/pdf"));
    site.page("/next", "<title>Next</title>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    QCOMPARE(harness.run({u"--host-delay=1"_s}).exitCode, 0); // one request at a time
    QCOMPARE(harness.linkRow(site.url(u"/manual.pdf"_s)).value(3), u"ok"_s);
    QCOMPARE(harness.linkRow(site.url(u"/next"_s)).value(3), u"ok"_s);
    QCOMPARE(site.count("/manual.pdf"), 1);
    QCOMPARE(site.connections(), connections);
}

QTEST_GUILESS_MAIN(TestKswVerdicts)
#include "tst_kswverdicts.moc"
