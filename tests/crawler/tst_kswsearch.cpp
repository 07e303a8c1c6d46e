// The site-search facility as the engine writes it: the index holds the indexable pages' titles and
// words, escaped for JavaScript, and the search page, opened from disk in headless Chromium with a
// word in its address, lists the one page that holds the word, linked to its copy or the live page.
#include "EngineHarness.h"
#include "HeadlessBrowser.h"
#include "SiteServer.h"

#include "contract/EngineContract.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestKswSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void indexHoldsIndexablePages();
    void browserFindsThePage_data();
    void browserFindsThePage();
};

namespace {

void serveSite(SiteServer& site)
{
    site.page("/", "<title>Home</title><a href=\"/zoo.html\">zoo</a> <a href=\"/farm.html\">farm</a>"
                   "<a href=\"/private.html\">private</a><p>Welcome, animal lovers.</p>");
    site.page("/zoo.html", "<title>The zoo &lt;/script&gt; \"big\"</title><p>Our Zebras and the <b>gir</b>affe.</p>"
                           "<script>var hidden = 'scriptword';</script>");
    site.page("/farm.html", "<title>Farm</title><p>Cows, a zebra-striped barn and sheep.</p>");
    site.page("/private.html", "<meta name=\"robots\" content=\"noindex\"><title>Private</title><p>Okapi</p>");
}

// The index's entries, read as the JSON they are written as.
QJsonArray indexEntries(const EngineHarness& harness)
{
    const QString script = harness.report(u"search-index.js"_s);
    const qsizetype open = script.indexOf(u"= ["_s);
    const qsizetype close = script.lastIndexOf(u"];"_s);
    if (open < 0 || close < open)
        return {};
    return QJsonDocument::fromJson(script.mid(open + 2, close - open - 1).toUtf8()).array();
}

// The results list of the search page, as Chromium leaves it after searching for query: "<href> <title>" each.
QStringList browserResults(const QString& chromium, const QString& page, const QString& query, QString* failure)
{
    const QString dom = browserDom(
        chromium, QUrl::fromLocalFile(page).toString() + u"#q="_s + QString::fromLatin1(QUrl::toPercentEncoding(query)),
        failure);
    if (dom.isEmpty())
        return {};
    const QRegularExpression list(u"<ol id=\"results\">(.*?)</ol>"_s, QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch found = list.match(dom);
    if (!found.hasMatch()) {
        *failure = u"no results list in the page Chromium dumped:\n"_s + dom.left(2000);
        return {};
    }
    QStringList results;
    const QRegularExpression link(u"<li><a href=\"([^\"]*)\">([^<]*)</a>"_s);
    for (auto it = link.globalMatch(found.captured(1)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        results << match.captured(1) + u' ' + match.captured(2);
    }
    return results;
}

} // namespace

void TestKswSearch::indexHoldsIndexablePages()
{
    SiteServer site;
    QVERIFY(site.listen());
    serveSite(site);
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.CreateJavaScriptSearchFacility = true;
    harness.writeProject();

    QCOMPARE(harness.run().exitCode, 0);
    const QJsonArray entries = indexEntries(harness);
    QCOMPARE(entries.size(), 3); // the noindex page is left out
    // Pages come in the order their parsing ended, which the parser threads decide.
    QStringList titles;
    QJsonArray zoo;
    for (const QJsonValue& entry : entries) {
        titles << entry.toArray().at(0).toString();
        if (titles.last().startsWith(u"The zoo"_s))
            zoo = entry.toArray();
    }
    titles.sort();
    QCOMPARE(titles, (QStringList{u"Farm"_s, u"Home"_s, u"The zoo </script> \"big\""_s}));
    QCOMPARE(zoo.at(1).toString(), site.url(u"/zoo.html"_s)); // no copies: the live page
    QCOMPARE(zoo.at(3).toString().split(u' '), (QStringList{u"our"_s, u"zebras"_s, u"and"_s, u"the"_s, u"giraffe"_s}));
    QCOMPARE(zoo.at(2).toString(), u"Our Zebras and the giraffe."_s);
    QVERIFY(harness.report(u"search-index.js"_s).contains(u"\"The zoo </script> \\\"big\\\"\""_s));
    const QString page = harness.report(EngineContract::reportMainPage());
    QVERIFY2(page.contains(u"<a href=\"search.htm\">Search the crawled pages</a> (3 pages"_s), qPrintable(page));
    QVERIFY(harness.report(u"search.htm"_s).contains(u"<script src=\"search-index.js\"></script>"_s));
    QVERIFY(harness.logText().contains(u"3 pages indexed"_s));
}

void TestKswSearch::browserFindsThePage_data()
{
    QTest::addColumn<bool>("copies");
    QTest::newRow("live pages") << false;
    QTest::newRow("local copies") << true;
}

void TestKswSearch::browserFindsThePage()
{
    QFETCH(bool, copies);
    const QString chromium = chromiumProgram();
    if (chromium.isEmpty())
        QSKIP("chromium is not installed (Debian package chromium): the search page is not tried in a browser");
    SiteServer site;
    QVERIFY(site.listen());
    serveSite(site);
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.CreateJavaScriptSearchFacility = true;
    harness.settings.HTMLHelpOutput = copies;
    harness.writeProject();
    QCOMPARE(harness.run().exitCode, 0);

    const QString page = harness.path(u"Reports/site/search.htm"_s);
    QString failure;
    // "giraffe" is on the zoo page alone; its address is the copy when there are copies.
    const QStringList giraffe = browserResults(chromium, page, u"Giraffe"_s, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(giraffe.size(), 1);
    const QString zoo = giraffe.first();
    QVERIFY2(zoo.endsWith(u" The zoo &lt;/script&gt; \"big\""_s), qPrintable(zoo));
    if (copies) {
        QVERIFY2(QRegularExpression(u"^site/zoo-\\d+\\.htm "_s).match(zoo).hasMatch(), qPrintable(zoo));
        QVERIFY(QFile::exists(harness.path(u"Reports/site/"_s + zoo.section(u' ', 0, 0))));
    } else {
        QVERIFY2(zoo.startsWith(site.url(u"/zoo.html "_s)), qPrintable(zoo));
    }
    // A word that begins a word of two pages finds both, the page with the whole word first; the
    // noindex page's word finds nothing.
    const QStringList zebra = browserResults(chromium, page, u"zebra"_s, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(zebra.size(), 2);
    QVERIFY2(zebra.at(0).endsWith(u" Farm"_s) && zebra.at(1) == zoo, qPrintable(zebra.join(u", ")));
    QVERIFY(browserResults(chromium, page, u"okapi"_s, &failure).isEmpty());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(TestKswSearch)
#include "tst_kswsearch.moc"
