// Good answers of external links are remembered between a project's runs: the next run takes them
// instead of asking, while a failure, a redirect or an internal link is always asked again, and a
// maximum age of 0 remembers nothing. A damaged memory is set aside with a line in the log.
#include "EngineHarness.h"
#include "SiteServer.h"

#include "crawl/LinkResultCache.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestKswRemember : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goodExternalAnswersAreTakenFromMemory();
    void cacheKeepsGoodAnswersWithinTheirAge();
    void internalLinksAreRememberedOnRequest();
};

void TestKswRemember::goodExternalAnswersAreTakenFromMemory()
{
    SiteServer site;
    QVERIFY(site.listen());
    SiteServer other;
    QVERIFY(other.listen());
    other.page("/good", "<title>Good</title>");
    other.route("/gone", SiteResponse::html("gone", 404));
    other.route("/moved", SiteResponse::redirect("/good"));
    site.page("/", linksPage({"/inside", other.url(u"/good"_s).toLatin1(), other.url(u"/gone"_s).toLatin1(),
                              other.url(u"/moved"_s).toLatin1()}));
    site.page("/inside", "<title>Inside</title>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.CheckSiteExternalLinks = true;
    harness.writeProject();

    QCOMPARE(harness.run().exitCode, 0);
    QCOMPARE(other.count("/good"), 1);
    QVERIFY(!harness.logText().contains(u"answered from memory"_s));

    // Taken from memory: the good one only; the report still shows it as good, and says how many.
    QCOMPARE(harness.run().exitCode, 0);
    QCOMPARE(other.count("/good"), 1); // not asked, as a link nor as the redirect's target
    QCOMPARE(other.count("/gone"), 2);
    QCOMPARE(other.count("/moved"), 2);
    QCOMPARE(site.count("/inside"), 2);
    QVERIFY2(harness.logText().contains(u"1 external links were answered from memory"_s),
             qPrintable(harness.logText()));
    const QStringList good = harness.linkRow(other.url(u"/good"_s));
    QVERIFY(good.size() > 3);
    QCOMPARE(good.at(2), u"200"_s);
    QCOMPARE(good.at(3), u"ok"_s);
    QVERIFY(harness.report(u"default.htm"_s).contains(u"Answered from memory"_s));
    // links.json has no time for an answer this run did not wait for.
    const QString json = harness.report(u"links.json"_s);
    const qsizetype row = json.indexOf(u"\"target\":\""_s + other.url(u"/good"_s) + u'"');
    QVERIFY(row > 0);
    QVERIFY(json.mid(row, json.indexOf(u'\n', row) - row).contains(u"\"status\":200,\"category\":\"ok\""_s));
    QVERIFY(json.mid(row, json.indexOf(u'\n', row) - row).contains(u"\"responseMs\":null"_s));

    // A maximum age of 0 remembers nothing: every link is asked.
    const int before = other.count("/good");
    QCOMPARE(harness.run({u"--max-cache-age=0"_s}).exitCode, 0);
    QCOMPARE(other.count("/good"), before + 1);

    // A memory that cannot be read is set aside, and the run goes on asking.
    const QString memory = harness.path(u"InformationStores/site.link-results"_s);
    QFile damaged(memory);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a memory\n");
    damaged.close();
    QCOMPARE(harness.run().exitCode, 0);
    QVERIFY2(harness.logText().contains(u"The remembered link results could not be used (its first line is not"_s),
             qPrintable(harness.logText()));
    QVERIFY(QFile::exists(memory + u".damaged"_s));
    QCOMPARE(other.count("/good"), before + 2);
}

void TestKswRemember::cacheKeepsGoodAnswersWithinTheirAge()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"results"_s);
    const qint64 day = 24 * 3600;
    const qint64 now = 1'800'000'000;
    {
        LinkResultCache cache(path, day, now - day / 2);
        QVERIFY(!cache.load());
        cache.remember("http://a.example/ok", 200);
        cache.remember("http://a.example/made", 201);
        cache.remember("http://a.example/fixed", 200);
        cache.remember("http://a.example/gone", 404);        // a failure is not kept
        cache.remember("http://a.example/fixed", 500);       // nor what failed after a good answer
        cache.remember("http://a.example/moved", 302);       // nor a redirect
        cache.remember("http://u:secret@a.example/in", 200); // nor a URL with a password in it
        QVERIFY(!cache.save());
    }
    {
        LinkResultCache cache(path, day, now); // half a day later
        QVERIFY(!cache.load());
        QCOMPARE(cache.size(), 2);
        QCOMPARE(cache.fresh("http://a.example/ok")->status, 200);
        QCOMPARE(cache.fresh("http://a.example/made")->status, 201);
        QVERIFY(!cache.fresh("http://a.example/fixed"));
        QVERIFY(!cache.fresh("http://a.example/gone"));
        cache.forget("http://a.example/made");
        QVERIFY(!cache.save());
    }
    {
        LinkResultCache cache(path, day, now + day); // a day and a half after the answers: too old
        QVERIFY(!cache.load());
        QVERIFY(!cache.fresh("http://a.example/ok"));
        QCOMPARE(cache.size(), 0);
    }
    // Bounded: past MaxEntries the oldest answers are dropped when written.
    {
        LinkResultCache cache(path, 10 * day, now);
        for (qsizetype i = 0; i <= LinkResultCache::MaxEntries; ++i)
            cache.remember("http://b.example/" + QByteArray::number(i), 200);
        QVERIFY(!cache.save());
        LinkResultCache again(path, 10 * day, now);
        QVERIFY(!again.load());
        QCOMPARE(again.size(), LinkResultCache::MaxEntries);
    }
}

// Internal links that are only checked are remembered when the project asks; the pages the crawl reads
// never are, and a resource taken from memory is still fetched once a link wants it as a page.
void TestKswRemember::internalLinksAreRememberedOnRequest()
{
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<title>Home</title><img src=\"/logo.png\"><a href=\"/inside\">inside</a>");
    SiteResponse logo;
    logo.body = "png";
    logo.header("Content-Type", "image/png");
    site.route("/logo.png", logo);
    site.page("/inside", "<title>Inside</title>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    const QStringList remember = {u"--remember-internal=yes"_s};

    QCOMPARE(harness.run(remember).exitCode, 0);
    QCOMPARE(site.count("/logo.png"), 1);
    QCOMPARE(harness.run(remember).exitCode, 0);
    QCOMPARE(site.count("/logo.png"), 1); // from memory
    QCOMPARE(site.count("/inside"), 2);   // a page is always read
    QVERIFY2(harness.logText().contains(u"1 links were answered from memory"_s), qPrintable(harness.logText()));
    QCOMPARE(harness.linkRow(site.url(u"/logo.png"_s)).value(3), u"ok"_s);

    // Linked as a page now, the remembered image is fetched after all.
    site.page("/inside", "<title>Inside</title><a href=\"/logo.png\">the logo</a>");
    QCOMPARE(harness.run(remember).exitCode, 0);
    QCOMPARE(site.count("/logo.png"), 2);
    QVERIFY(!harness.report(u"links.json"_s).contains(u"\"responseMs\":null"_s));

    // Off by default: internal links are asked every run.
    site.page("/inside", "<title>Inside</title>");
    QCOMPARE(harness.run().exitCode, 0);
    QCOMPARE(site.count("/logo.png"), 3);
}

QTEST_GUILESS_MAIN(TestKswRemember)
#include "tst_kswremember.moc"
