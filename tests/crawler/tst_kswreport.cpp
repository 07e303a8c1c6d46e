// The reports of a crawl as a user reads them: the main page opens with each broken target once and
// the exact pages that link to it, shows redirect chains hop by hop and what a link without text is,
// marks what broke and what was fixed since the last run (kept in the information store, whatever
// state the last record is in), filters its tables in a browser; links.json and sitemap.xml agree
// with links.csv and stay valid whatever the site holds.
#include "EngineHarness.h"
#include "HeadlessBrowser.h"
#include "SiteServer.h"

#include "contract/EngineContract.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

class TestKswReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void brokenLinksByTarget();
    void newAndFixedSinceTheLastRun();
    void unusableRecordOfTheLastRun_data();
    void unusableRecordOfTheLastRun();
    void jsonAndSitemapMatchTheLinkList();
    void filterWorksInABrowser();
};

namespace {

// A row of a by-target table: the target, its outcome, the pages listed as linking to it, the count
// the row gives, and the row's HTML.
struct TargetRow
{
    QString target;
    QString outcome;
    QStringList pages; // sorted
    int linkedFrom = -1;
    QString html;
};

// The part of the main page from the heading with id to the next heading of its level.
QString section(const QString& report, const QString& id)
{
    const qsizetype begin = report.indexOf(u"<h2 id=\""_s + id + u'"');
    if (begin < 0)
        return {};
    const qsizetype end = report.indexOf(u"<h2"_s, begin + 1);
    return report.mid(begin, end < 0 ? -1 : end - begin);
}

QList<TargetRow> targetRows(const QString& html)
{
    QList<TargetRow> rows;
    const QRegularExpression href(u"<a href=\"([^\"]*)\">"_s);
    const QRegularExpression linkedFrom(u"linked from (\\d+) pages?"_s);
    const QRegularExpression pageItem(u"<li><a href=\"([^\"]*)\">"_s);
    const QRegularExpression anchorTarget(
        u"<td class=\"u\"><a href=\"[^\"]*\">[^<]*</a><span class=\"d\">(#[^<]*)</span>"_s);
    const QStringList chunks = html.split(u"<tr data-o=\""_s);
    for (const QString& chunk : chunks.mid(1)) {
        TargetRow row;
        row.html = chunk.left(chunk.indexOf(u"</tr>"_s));
        row.outcome = chunk.left(chunk.indexOf(u'"'));
        row.target = href.match(row.html).captured(1);
        const QRegularExpressionMatch fragment = anchorTarget.match(row.html);
        if (fragment.hasMatch())
            row.target += fragment.captured(1); // a missing anchor
        const QRegularExpressionMatch count = linkedFrom.match(row.html);
        row.linkedFrom = count.hasMatch() ? count.captured(1).toInt() : -1;
        const QString list = row.html.mid(row.html.indexOf(u"<ul class=\"from\">"_s));
        for (auto it = pageItem.globalMatch(list); it.hasNext();)
            row.pages << it.next().captured(1);
        row.pages.sort();
        rows << row;
    }
    return rows;
}

// The items of the contents block, as "title: count" each.
QString contentsBlock(const QString& report)
{
    const qsizetype begin = report.indexOf(u"<nav id=\"contents\">"_s);
    const QString html = report.mid(begin, report.indexOf(u"</nav>"_s, begin) - begin);
    return QString(html).remove(QRegularExpression(u"<[^>]*>"_s));
}

} // namespace

void TestKswReport::brokenLinksByTarget()
{
    SiteServer site;
    QVERIFY(site.listen());
    SiteServer other;
    QVERIFY(other.listen(QHostAddress(u"127.0.0.2"_s)));
    const QByteArray unreachable = refusedUrl(u"/x"_s).toLatin1();
    QVERIFY(!unreachable.isEmpty());
    const int closedPort = QUrl::fromEncoded(unreachable).port();
    const QByteArray externalGone = other.url(u"/missing"_s).toLatin1();
    other.route("/missing", SiteResponse::html("no", 404));

    // Twelve pages, each linking to some of five broken targets by a fixed rule, and to the others
    // below; the expected pages of each target are gathered as the site is made.
    const int pageCount = 12;
    const int statuses[] = {404, 410, 500, 404, 404};
    QMap<QString, QStringList> expected;
    QList<QByteArray> pages;
    for (int i = 0; i < pageCount; ++i) {
        const QByteArray page = "/p" + QByteArray::number(i);
        pages << page;
        QList<QByteArray> targets;
        for (int k = 0; k < 5; ++k) {
            if ((i * 7 + k * 3) % 5 < 2) {
                targets << "/gone-" + QByteArray::number(k);
                expected[site.url(u"/gone-"_s + QString::number(k))] << site.url(QString::fromLatin1(page));
            }
        }
        if (i % 4 == 1) {
            targets << externalGone;
            expected[QString::fromLatin1(externalGone)] << site.url(QString::fromLatin1(page));
        }
        if (i % 3 == 0) {
            targets << "/r1"
                    << "/m1";
            expected[site.url(u"/r1"_s)] << site.url(QString::fromLatin1(page));
        }
        if (i == 6)
            targets << unreachable;
        // Links to anchors of a page that is there: one it has, one it lacks.
        if (i % 2 == 0) {
            targets << "/p1#present"
                    << "/p1#nowhere";
            expected[site.url(u"/p1#nowhere"_s)] << site.url(QString::fromLatin1(page));
        }
        QByteArray extra;
        if (i == 3) {
            extra = "<link rel=\"prev\" href=\"/gone-prev\">";
            expected[site.url(u"/gone-prev"_s)] << site.url(QString::fromLatin1(page));
        }
        QByteArray body = linksPage(targets, extra);
        if (i == 1)
            body.replace("<body>", "<body><h2 id=\"present\">Present</h2>");
        if (i == 4) {
            body.replace("</body>", "<img src=\"/gone.png\" alt=\"Logo\"><img src=\"/gone2.png\" alt=\"\"></body>");
            expected[site.url(u"/gone.png"_s)] << site.url(QString::fromLatin1(page));
            expected[site.url(u"/gone2.png"_s)] << site.url(QString::fromLatin1(page));
        }
        site.page(page, body);
    }
    for (int k = 0; k < 5; ++k)
        site.route("/gone-" + QByteArray::number(k), SiteResponse::html("gone", statuses[k]));
    site.route("/r1", SiteResponse::redirect("/r2", 301));
    site.route("/r2", SiteResponse::redirect("/gone-end", 302));
    site.route("/m1", SiteResponse::redirect("/m2", 301));
    site.route("/m2", SiteResponse::redirect("/p0", 302));
    site.page("/", linksPage(pages));
    for (auto& list : expected)
        list.sort();

    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    const EngineHarness::Result result = harness.run();
    QVERIFY2(result.exitCode == 0, result.errors.constData());
    const QString report = harness.report(EngineContract::reportMainPage());

    // Every broken target once, in its section, with exactly the pages that link to it.
    QMap<QString, QStringList> found;
    for (const QString& id : {u"broken-internal"_s, u"broken-external"_s}) {
        for (const TargetRow& row : targetRows(section(report, id))) {
            QVERIFY2(!found.contains(row.target), qPrintable(row.target));
            QCOMPARE(row.outcome, row.target.contains(u'#') ? u"missing anchor"_s : u"broken"_s);
            QCOMPARE(row.linkedFrom, int(row.pages.size()));
            QCOMPARE(row.target.startsWith(site.url()), id == u"broken-internal");
            found.insert(row.target, row.pages);
        }
    }
    QCOMPARE(found, expected);
    QVERIFY(report.indexOf(u"id=\"broken-internal\""_s) < report.indexOf(u"id=\"broken-external\""_s));
    QVERIFY(report.indexOf(u"id=\"broken-external\""_s) < report.indexOf(u"id=\"by-page\""_s));

    // What a link without text is; a redirect chain hop by hop, broken where it ends broken.
    for (const TargetRow& row : targetRows(section(report, u"broken-internal"_s))) {
        if (row.target.endsWith(u"/gone-prev"_s))
            QVERIFY2(row.html.contains(u"&lt;link rel=&quot;prev&quot;&gt;"_s), qPrintable(row.html));
        if (row.target.endsWith(u"/gone.png"_s))
            QVERIFY2(row.html.contains(u"&lt;img&gt; alt &quot;Logo&quot;"_s), qPrintable(row.html));
        if (row.target.endsWith(u"/gone2.png"_s))
            QVERIFY2(row.html.contains(u"&lt;img&gt; without alt text"_s), qPrintable(row.html));
        if (row.target.endsWith(u"/r1"_s)) {
            QStringList answers;
            for (auto it = QRegularExpression(u"\\((\\d+)\\)"_s).globalMatch(row.html); it.hasNext();)
                answers << it.next().captured(1);
            QCOMPARE(answers, (QStringList{u"301"_s, u"302"_s, u"404"_s}));
            QVERIFY(row.html.contains(site.url(u"/r2\">"_s)) && row.html.contains(site.url(u"/gone-end\">"_s)));
        }
    }
    // By page: each page's failing links together, the missing anchor among them.
    const QString byPage = section(report, u"by-page"_s);
    QStringList groups;
    for (auto it = QRegularExpression(u"<h3>On <a href=\"([^\"]*)\">"_s).globalMatch(byPage); it.hasNext();)
        groups << it.next().captured(1);
    QCOMPARE(QSet<QString>(groups.cbegin(), groups.cend()).size(), groups.size());
    QCOMPARE(byPage.count(u"<span class=\"d\">#nowhere</span>"_s), int(expected[site.url(u"/p1#nowhere"_s)].size()));
    QVERIFY(!byPage.contains(u"#present"_s));

    const QString redirects = section(report, u"redirects"_s);
    QVERIFY2(redirects.contains(site.url(u"/m2"_s)) && redirects.contains(u"(302)"_s), qPrintable(redirects));
    QVERIFY(!redirects.contains(site.url(u"/r1"_s)));

    // The unreachable host is not verified, not broken, and collapsed under its host.
    const QString notVerified = section(report, u"not-verified"_s);
    QVERIFY2(notVerified.contains(u"<details><summary><b>127.0.0.1:"_s + QString::number(closedPort) +
                                  u"</b>: 1 link (1 unreachable host)</summary>"),
             qPrintable(notVerified));
    QVERIFY(!found.contains(QString::fromLatin1(unreachable)));

    // The contents block counts each section and links to it.
    const QString contents = contentsBlock(report);
    QVERIFY2(contents.contains(u"Broken internal links: 10 targets"_s), qPrintable(contents));
    QVERIFY(contents.contains(u"Broken external links: 1 target"_s));
    QVERIFY(contents.contains(u"Not verified: 1 target on 1 host"_s));
    QVERIFY(contents.contains(u"Since the last run: no earlier run on record"_s));
    for (const QString& id : {u"broken-internal"_s, u"broken-external"_s, u"not-verified"_s, u"since-last-run"_s,
                              u"links-checked"_s, u"redirects"_s, u"by-page"_s, u"robots"_s, u"site-contents"_s})
        QVERIFY2(report.contains(u"<a href=\"#"_s + id + u"\">") && report.contains(u"<h2 id=\""_s + id + u'"'),
                 qPrintable(id));
}

void TestKswReport::newAndFixedSinceTheLastRun()
{
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", linksPage({"/a", "/b", "/d", "/ok", "/ok#x"}));
    site.page("/ok", "<title>OK</title>");
    for (const char* gone : {"/a", "/b", "/d"})
        site.route(gone, SiteResponse::html("gone", 404));
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    QCOMPARE(harness.run().exitCode, 0);
    QVERIFY(contentsBlock(harness.report(EngineContract::reportMainPage()))
                .contains(u"Since the last run: no earlier run on record"_s));

    // /a works now, /d is no longer linked, /c is new and broken, /b is still broken. /ok has the
    // anchor x now, and a link to its anchor y is new and broken.
    site.page("/", linksPage({"/a", "/b", "/c", "/ok", "/ok#x", "/ok#y"}));
    site.page("/ok", "<title>OK</title><p id=\"x\">x</p>");
    site.page("/a", "<title>A</title>");
    site.route("/c", SiteResponse::html("gone", 404));
    QCOMPARE(harness.run().exitCode, 0);
    const QString report = harness.report(EngineContract::reportMainPage());
    QVERIFY2(contentsBlock(report).contains(u"Since the last run: 2 newly broken, 3 fixed"_s),
             qPrintable(contentsBlock(report)));
    for (const TargetRow& row : targetRows(section(report, u"broken-internal"_s)))
        QCOMPARE(row.html.contains(u"new since the last run"_s),
                 row.target == site.url(u"/c"_s) || row.target.endsWith(u"#y"_s));
    QStringList changes;
    for (const TargetRow& row : targetRows(section(report, u"since-last-run"_s))) {
        const QString change = row.html.contains(u"class=\"fixed\""_s) ? u"fixed "_s : u"new "_s;
        changes << change + row.target + u' ' + row.outcome;
    }
    QCOMPARE(changes,
             (QStringList{u"new "_s + site.url(u"/c broken"_s), u"new "_s + site.url(u"/ok#y missing anchor"_s),
                          u"fixed "_s + site.url(u"/a ok"_s), u"fixed "_s + site.url(u"/d no longer linked"_s),
                          u"fixed "_s + site.url(u"/ok#x ok"_s)}));

    // Nothing changed: nothing new, nothing fixed; nor when anchors are not looked for.
    for (const QStringList& arguments : {QStringList{}, QStringList{u"--no-fragment-check"_s}}) {
        QCOMPARE(harness.run(arguments).exitCode, 0);
        QVERIFY2(contentsBlock(harness.report(EngineContract::reportMainPage()))
                     .contains(u"Since the last run: 0 newly broken, 0 fixed"_s),
                 qPrintable(arguments.join(u' ')));
    }
}

void TestKswReport::unusableRecordOfTheLastRun_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("folder"); // a folder stands where the record goes
    QTest::newRow("not JSON") << QByteArray("\x01\x02garbage") << false;
    QTest::newRow("cut short") << QByteArray("{\"format\":\"Kestrow run record\",\"version\":1,\"broken\":[") << false;
    QTest::newRow("another format") << QByteArray("{\"format\":\"something\",\"version\":1}") << false;
    QTest::newRow("field of the wrong kind")
        << QByteArray("{\"format\":\"Kestrow run record\",\"version\":1,\"finished\":\"2026-01-01T00:00:00Z\","
                      "\"complete\":true,\"broken\":[{\"url\":7,\"category\":\"broken\",\"detail\":\"\"}]}")
        << false;
    QTest::newRow("a folder") << QByteArray() << true;
}

void TestKswReport::unusableRecordOfTheLastRun()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, folder);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", linksPage({"/gone"}));
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    const QString path = harness.path(u"InformationStores/site.last-run.json"_s);
    QVERIFY(QDir().mkpath(harness.path(u"InformationStores"_s)));
    if (folder) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(record) == record.size());
    }

    // The run completes, says why it compares with nothing, and marks nothing new.
    QCOMPARE(harness.run().exitCode, 0);
    const QString log = harness.logText();
    QVERIFY2(log.contains(u"Warning: the record of the last run cannot be read, so no link is marked new or fixed: "_s),
             qPrintable(log));
    const QString report = harness.report(EngineContract::reportMainPage());
    QVERIFY(contentsBlock(report).contains(u"Since the last run: no earlier run on record"_s));
    QVERIFY(!report.contains(u"new since the last run"_s));
    if (folder) {
        QVERIFY(log.contains(u"Warning: this run's broken links cannot be kept for the next run"_s));
        return;
    }
    // The record is replaced by this run's, which the next run compares with.
    QCOMPARE(harness.run().exitCode, 0);
    QVERIFY(contentsBlock(harness.report(EngineContract::reportMainPage()))
                .contains(u"Since the last run: 0 newly broken, 0 fixed"_s));
}

void TestKswReport::jsonAndSitemapMatchTheLinkList()
{
    SiteServer site;
    QVERIFY(site.listen());
    // Hostile texts: control characters, markup, a huge link text, a URL with a control character.
    const QByteArray huge(20'000, 'W');
    site.route("/robots.txt",
               SiteResponse::html("User-agent: *\nDisallow: /private\n").header("Content-Type", "text/plain"));
    site.page("/", "<title>Home\x01</title><a href=\"/a\">A \x01\x02 &#1; </script> ]]></a><a href=\"/m1\">moved</a>"
                   "<a href=\"/hidden\">hidden</a><a href=\"/private\">private</a><a href=\"/gone\">" +
                       huge +
                       "</a>"
                       "<a href=\"/x%01y\">control</a><a href=\"/raw\x01\x7f\">raw control</a>"
                       "<img src=\"/file.bin\" alt=\"binary\">");
    site.page("/a", "<title>A</title>");
    site.page("/hidden", "<meta name=\"robots\" content=\"noindex\"><title>Hidden</title>");
    site.route("/m1", SiteResponse::redirect("/m2", 301));
    site.route("/m2", SiteResponse::redirect("/a", 302));
    SiteResponse file;
    file.body = QByteArray(1234, 'b');
    file.headers = {{"Content-Type", "application/octet-stream"}};
    site.route("/file.bin", file);
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    QCOMPARE(harness.run().exitCode, 0);

    const QList<QStringList> csv = harness.linkRows();
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(harness.report(u"links.json"_s).toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonArray links = json.object().value(u"links"_s).toArray();
    QCOMPARE(links.size(), csv.size());
    QJsonObject fileRow;
    QJsonObject movedRow;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QJsonObject row = links.at(i).toObject();
        const QString status =
            row.value(u"status"_s).isNull() ? QString() : QString::number(row.value(u"status"_s).toInt());
        QCOMPARE((QStringList{row.value(u"source"_s).toString(), row.value(u"target"_s).toString(), status,
                              row.value(u"category"_s).toString(), row.value(u"detail"_s).toString(),
                              row.value(u"text"_s).toString()}),
                 csv.at(i));
        if (row.value(u"target"_s).toString().endsWith(u"/file.bin"_s))
            fileRow = row;
        if (row.value(u"target"_s).toString().endsWith(u"/m1"_s))
            movedRow = row;
    }
    QCOMPARE(fileRow.value(u"contentType"_s).toString(), u"application/octet-stream"_s);
    QCOMPARE(fileRow.value(u"size"_s).toInteger(), 1234);
    QCOMPARE(fileRow.value(u"element"_s).toString(), u"img"_s);
    QVERIFY(fileRow.value(u"responseMs"_s).isDouble());
    const QJsonArray hops = movedRow.value(u"redirects"_s).toArray();
    QCOMPARE(hops.size(), 2);
    QCOMPARE(hops.at(0).toObject().value(u"url"_s).toString(), site.url(u"/m2"_s));
    QCOMPARE(hops.at(0).toObject().value(u"status"_s).toInt(), 302);
    QCOMPARE(hops.at(1).toObject().value(u"status"_s).toInt(), 200);
    QCOMPARE(movedRow.value(u"status"_s).toInt(), 301);

    // The texts stay short and hold no control character, in every report; a URL's are encoded.
    QCOMPARE(harness.linkRow(site.url(u"/raw%01%7F"_s)).value(3), u"broken"_s);
    const QString text = harness.linkRow(site.url(u"/gone"_s)).value(5);
    QVERIFY2(text.size() <= 120 && text.startsWith(u"WWW"_s), qPrintable(text));
    const QString report = harness.report(EngineContract::reportMainPage());
    QVERIFY(!report.contains(QString(1000, u'W')));
    for (const QString& name : {u"links.json"_s, u"sitemap.xml"_s, EngineContract::reportMainPage()}) {
        for (const QChar c : harness.report(name))
            QVERIFY2(c.unicode() >= 0x20 || c == u'\n' || c == u'\r' || c == u'\t', qPrintable(name));
    }

    // The sitemap: the pages crawled that may be indexed, each a checked link's target or the start.
    QXmlStreamReader xml(harness.report(u"sitemap.xml"_s));
    QStringList sitemap;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"loc")
            sitemap << xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    sitemap.sort();
    QCOMPARE(sitemap, (QStringList{site.url(u"/"_s), site.url(u"/a"_s)}));
    QCOMPARE(harness.linkRow(site.url(u"/a"_s)).value(3), u"ok"_s);
    QCOMPARE(harness.linkRow(site.url(u"/hidden"_s)).value(3), u"ok"_s); // crawled, but noindex
    QCOMPARE(harness.linkRow(site.url(u"/private"_s)).value(3), u"excluded by robots.txt"_s);
}

void TestKswReport::filterWorksInABrowser()
{
    const QString chromium = chromiumProgram();
    if (chromium.isEmpty())
        QSKIP("chromium is not installed (Debian package chromium): the report's filter is not tried in a browser");
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", linksPage({"/gone-1", "/gone-2", "/m1", "/ok"}));
    site.page("/ok", linksPage({"/gone-1", "/gone-2"}));
    site.route("/gone-1", SiteResponse::html("gone", 404));
    site.route("/gone-2", SiteResponse::html("gone", 410));
    site.route("/m1", SiteResponse::redirect("/ok"));
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    QCOMPARE(harness.run().exitCode, 0);
    const QString page = QUrl::fromLocalFile(harness.path(u"Reports/site/default.htm"_s)).toString();

    // "outcome, visible" for each filterable row of the page as Chromium leaves it.
    const QRegularExpression rowPattern(u"<tr data-o=\"([^\"]*)\"( hidden=\"\")?>(.*?)</tr>"_s,
                                        QRegularExpression::DotMatchesEverythingOption);
    const auto rows = [&](const QString& address, QString* dom) {
        QString failure;
        *dom = browserDom(chromium, address, &failure);
        QList<std::tuple<QString, bool, QString>> found;
        for (auto it = rowPattern.globalMatch(*dom); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            found << std::make_tuple(match.captured(1), match.captured(2).isEmpty(), match.captured(3));
        }
        return found;
    };
    QString dom;
    const auto all = rows(page, &dom);
    QVERIFY2(all.size() >= 6, qPrintable(dom.left(3000)));
    for (const auto& [outcome, visible, html] : all)
        QVERIFY2(visible, qPrintable(outcome)); // nothing hidden until asked
    QVERIFY2(dom.contains(u"<option value=\"broken\">broken</option>"_s) &&
                 dom.contains(u"<option value=\"redirected\">redirected</option>"_s),
             qPrintable(dom.left(3000)));

    // Broken links whose URLs hold "gone-2": only those rows stay, in every table.
    const auto filtered = rows(page + u"#outcome=broken&url=gone-2"_s, &dom);
    QCOMPARE(filtered.size(), all.size());
    int shown = 0;
    for (const auto& [outcome, visible, html] : filtered) {
        const bool wanted = outcome == u"broken" && html.contains(u"gone-2"_s);
        QVERIFY2(visible == wanted, qPrintable(outcome + u' ' + html.left(300)));
        shown += visible ? 1 : 0;
    }
    QCOMPARE(shown, 3); // its by-target row and its rows on the two pages
    QVERIFY(dom.contains(u"3 of "_s + QString::number(all.size()) + u" rows shown"));
}

QTEST_GUILESS_MAIN(TestKswReport)
#include "tst_kswreport.moc"
