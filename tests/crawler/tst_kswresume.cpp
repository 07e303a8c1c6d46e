// A crawl killed at any moment and resumed, once or many times, ends with the same reports as one that
// was never interrupted; and --resume refuses, saying why, when the checkpoint does not fit.
#include "EngineHarness.h"
#include "SiteServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <csignal>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int Pages = 40;

// A site with what a crawl must carry across a kill: robots.txt rules (asked slowly), redirects,
// broken links, fragments that exist and one that does not, a link that fails once and is asked
// again at the end, and another host that answers 429 with a Retry-After first.
void serve(SiteServer& site, SiteServer& other)
{
    SiteResponse robots;
    robots.body = "User-agent: *\nDisallow: /private/\n";
    robots.delayMs = 250;
    robots.header("Content-Type", "text/plain");
    site.route("/robots.txt", robots);
    QList<QByteArray> home;
    for (int i = 0; i < Pages; ++i)
        home << "/p" + QByteArray::number(i) + ".html";
    site.page("/", linksPage(home));
    for (int i = 0; i < Pages; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QList<QByteArray> links = {
            "/p" + QByteArray::number((i + 1) % Pages) + ".html#sec1",
            "/p" + QByteArray::number((i * 7) % Pages) + ".html#nosuch",
            "/missing" + QByteArray::number(i % 5),
            "/old" + QByteArray::number(i % 3),
            "/private/x" + QByteArray::number(i % 4),
            other.url(u"/ext"_s + QString::number(i % 6)).toLatin1(),
            "/flaky",
        };
        QByteArray html = "<title>Page " + n + "</title><h2 id=\"sec1\">One</h2><p>words of page " + n + "</p>";
        for (const QByteArray& link : links)
            html += "<a href=\"" + link + "\">to " + link + "</a>\n";
        SiteResponse page = SiteResponse::html(html);
        page.delayMs = 15;
        site.route("/p" + n + ".html", page);
    }
    for (int i = 0; i < 3; ++i)
        site.route("/old" + QByteArray::number(i), SiteResponse::redirect("/p" + QByteArray::number(i) + ".html"));
    SiteResponse recovered = SiteResponse::html("<title>Back</title>");
    recovered.delayMs = 400;
    site.routeSequence("/flaky", {SiteResponse::html("down", 500), recovered});
    for (int i = 0; i < 6; ++i)
        other.page("/ext" + QByteArray::number(i), "<title>External</title>");
    other.routeSequence("/ext3", {SiteResponse::html("slow down", 429).header("Retry-After", "1"),
                                  SiteResponse::html("<title>External</title>")});
}

// What the reports say of the crawl, in an order of their own: the link list's rows, links.json's rows
// without the time each answer took, the sitemap, and the HTML Help contents.
struct Reports
{
    QStringList links;
    QStringList json;
    QStringList sitemap;
    QStringList contents;
};

QStringList sortedLines(const QString& text)
{
    QStringList lines = text.split(QRegularExpression(u"\r?\n"_s), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

Reports reportsOf(const EngineHarness& harness)
{
    Reports reports;
    reports.links = sortedLines(harness.report(u"links.csv"_s));
    static const QRegularExpression time(u"\"responseMs\":[0-9]+"_s);
    for (QString line : harness.report(u"links.json"_s).split(u'\n')) {
        if (line.startsWith(u'{') && line.contains(u"\"source\""_s))
            reports.json << line.replace(time, u"\"responseMs\":n"_s).remove(QRegularExpression(u",$"_s));
    }
    reports.json.sort();
    reports.sitemap = sortedLines(harness.report(u"sitemap.xml"_s));
    reports.contents = sortedLines(harness.report(u"site.hhc"_s));
    return reports;
}

void compareReports(const Reports& actual, const Reports& expected)
{
    QCOMPARE(actual.links, expected.links);
    QCOMPARE(actual.json, expected.json);
    QCOMPARE(actual.sitemap, expected.sitemap);
    QCOMPARE(actual.contents, expected.contents);
}

// Requests to server for target (any, when empty) after the first before of them.
qsizetype countSince(const SiteServer& server, qsizetype before, const QByteArray& target)
{
    const QList<SiteRequest> requests = server.requests();
    return std::count_if(requests.cbegin() + before, requests.cend(),
                         [&target](const SiteRequest& r) { return target.isEmpty() || r.target == target; });
}

// The moments at which a crawl is killed: each looks at the servers, the log and the time since the
// engine started.
enum class Moment
{
    RobotsTxt,  // while robots.txt is being answered
    Early,      // after a few pages
    MidCrawl,   // after half of the uninterrupted run's requests
    RetryAfter, // while the other host is waited for after its 429
    Recheck,    // while the failed link is asked again at the end
    Reports,    // while the reports are written
};

} // namespace

class TestKswResume : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void killedAndResumedEndsAsUninterrupted_data();
    void killedAndResumedEndsAsUninterrupted();
    void killedAtRandomMomentsEndsAsUninterrupted();
    void resumeIsRefusedWithItsReason_data();
    void resumeIsRefusedWithItsReason();
    void stoppedCrawlResumesCountingOn();
    void passwordsNeverReachACheckpoint();

private:
    // Crawls to the end in harness, killing the engine whenever killNow says so and resuming it; how
    // many times it was killed, and how many of the runs after a kill resumed (the others found no
    // checkpoint yet and started afresh). Nothing when the crawl did not end well.
    struct Kills
    {
        int kills = 0;
        int resumed = 0;
    };
    std::optional<Kills> crawlWithKills(EngineHarness& harness, const std::function<bool(int run, qint64 ms)>& killNow);
    void prepare(EngineHarness& harness);

    SiteServer m_site;
    SiteServer m_other;
    Reports m_expected;
    int m_requests = 0; // to the site, in the uninterrupted run
};

void TestKswResume::prepare(EngineHarness& harness)
{
    serve(m_site, m_other);
    harness.settings.StartURL = m_site.url(u"/"_s);
    harness.settings.CheckSiteExternalLinks = true;
    harness.settings.HTMLHelpOutput = true;
    harness.settings.CreateJavaScriptSearchFacility = true;
    harness.writeProject();
}

void TestKswResume::initTestCase()
{
    QVERIFY(m_site.listen());
    QVERIFY(m_other.listen());
    EngineHarness harness;
    prepare(harness);
    const EngineHarness::Result result = harness.run({u"--connections-per-host=2"_s, u"--max-cache-age=0"_s});
    QVERIFY2(result.exitCode == 0, result.errors.constData());
    m_expected = reportsOf(harness);
    m_requests = int(m_site.requests().size());
    // The site holds what the kills must carry across.
    const QString links = m_expected.links.join(u'\n');
    QVERIFY(links.contains(u"/missing0,404,broken"_s));
    QVERIFY(links.contains(u"robots.txt"_s));
    QVERIFY(links.contains(u"/old1,301,redirected"_s));
    QVERIFY(links.contains(u"/flaky,200,ok"_s));
    QVERIFY(links.contains(u"/ext3,200,ok"_s));
    QVERIFY(links.contains(u"#nosuch"_s));
    QVERIFY(!m_expected.contents.isEmpty());
    QVERIFY(!QFileInfo::exists(harness.path(u"InformationStores/site.crawl"_s))); // gone once done
}

std::optional<TestKswResume::Kills>
TestKswResume::crawlWithKills(EngineHarness& harness, const std::function<bool(int run, qint64 ms)>& killNow)
{
    Kills kills;
    bool resume = false;
    for (int run = 0; run < 30; ++run) {
        QStringList arguments = {u"--connections-per-host=2"_s, u"--max-cache-age=0"_s, u"--checkpoint-every=0.05"_s};
        if (resume)
            arguments << u"--resume"_s;
        const std::unique_ptr<QProcess> engine = harness.start(arguments);
        QElapsedTimer clock;
        clock.start();
        bool killed = false;
        while (engine->state() != QProcess::NotRunning && clock.elapsed() < 60'000) {
            QCoreApplication::processEvents();
            QThread::usleep(300);
            if (engine->state() == QProcess::Running && killNow(run, clock.elapsed())) {
                ::kill(pid_t(engine->processId()), SIGKILL);
                engine->waitForFinished();
                killed = true;
                break;
            }
        }
        if (killed) {
            ++kills.kills;
            kills.resumed += resume ? 1 : 0;
            resume = true;
            continue;
        }
        const EngineHarness::Result result = EngineHarness::waitFor(*engine);
        if (resume && result.exitCode == 8 && result.errors.contains("no checkpoint")) {
            resume = false; // killed before its first checkpoint: it starts afresh
            continue;
        }
        if (resume)
            ++kills.resumed;
        if (result.exitCode != 0) {
            qWarning("run %d ended with %d: %s", run, result.exitCode, result.errors.constData());
            return std::nullopt;
        }
        return kills;
    }
    return std::nullopt;
}

void TestKswResume::killedAndResumedEndsAsUninterrupted_data()
{
    QTest::addColumn<int>("momentNumber");
    QTest::newRow("during robots.txt") << int(Moment::RobotsTxt);
    QTest::newRow("early") << int(Moment::Early);
    QTest::newRow("mid-crawl") << int(Moment::MidCrawl);
    QTest::newRow("while a host waits on Retry-After") << int(Moment::RetryAfter);
    QTest::newRow("during the recheck pass") << int(Moment::Recheck);
    QTest::newRow("while writing reports") << int(Moment::Reports);
}

void TestKswResume::killedAndResumedEndsAsUninterrupted()
{
    QFETCH(int, momentNumber);
    const auto moment = Moment(momentNumber);
    EngineHarness harness;
    prepare(harness);
    const qsizetype siteBefore = m_site.requests().size();
    const qsizetype otherBefore = m_other.requests().size();
    qint64 sinceMs = -1; // when the sign of the moment was first seen
    const auto killNow = [&](int run, qint64 ms) {
        if (run > 0)
            return false;
        switch (moment) {
        case Moment::RobotsTxt:
            if (sinceMs < 0 && countSince(m_site, siteBefore, "/robots.txt") > 0)
                sinceMs = ms;
            return sinceMs >= 0 && ms - sinceMs >= 120;
        case Moment::Early:
            return countSince(m_site, siteBefore, {}) >= 8;
        case Moment::MidCrawl:
            return countSince(m_site, siteBefore, {}) >= m_requests / 2;
        case Moment::RetryAfter:
            if (sinceMs < 0 && countSince(m_other, otherBefore, "/ext3") > 0)
                sinceMs = ms;
            return sinceMs >= 0 && ms - sinceMs >= 300;
        case Moment::Recheck:
            return countSince(m_site, siteBefore, "/flaky") >= 2;
        case Moment::Reports: // they are written into a staging folder first
            return QFileInfo::exists(harness.path(u"Reports/site/.ksw-staging"_s));
        }
        return false;
    };
    const std::optional<Kills> kills = crawlWithKills(harness, killNow);
    QVERIFY2(kills, qPrintable(harness.logText()));
    QCOMPARE(kills->kills, 1);
    if (moment != Moment::RobotsTxt) // the first checkpoint may come after robots.txt's answer
        QVERIFY2(kills->resumed == 1, qPrintable(harness.logText()));
    compareReports(reportsOf(harness), m_expected);
    QVERIFY(!QFileInfo::exists(harness.path(u"InformationStores/site.crawl"_s)));
}

// Rounds of up to four kills each at random moments, under a fixed seed; KESTROW_RESUME_ROUNDS and
// KESTROW_RESUME_SEED ask for a longer run or other moments (bench/resume_kills.sh).
void TestKswResume::killedAtRandomMomentsEndsAsUninterrupted()
{
    const int rounds =
        qEnvironmentVariableIsSet("KESTROW_RESUME_ROUNDS") ? qEnvironmentVariableIntValue("KESTROW_RESUME_ROUNDS") : 3;
    const quint32 seed = qEnvironmentVariableIsSet("KESTROW_RESUME_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KESTROW_RESUME_SEED"))
                             : 20261214;
    QRandomGenerator random(seed);
    int killPoints = 0;
    int resumed = 0;
    for (int round = 0; round < rounds; ++round) {
        EngineHarness harness;
        prepare(harness);
        QList<qint64> killAt;
        for (int i = 0; i < 4; ++i)
            killAt << 60 + random.bounded(900);
        const std::optional<Kills> kills =
            crawlWithKills(harness, [&](int run, qint64 ms) { return run < killAt.size() && ms >= killAt.at(run); });
        QVERIFY2(kills, qPrintable(u"round "_s + QString::number(round) + u'\n' + harness.logText()));
        killPoints += kills->kills;
        resumed += kills->resumed;
        compareReports(reportsOf(harness), m_expected);
    }
    qInfo("seed %u: %d rounds, %d kill points tried, %d runs resumed", seed, rounds, killPoints, resumed);
    QVERIFY(resumed > 0);
}

void TestKswResume::resumeIsRefusedWithItsReason_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no checkpoint") << u"none"_s << u"no checkpoint of this project's crawl was found"_s;
    QTest::newRow("project changed") << u"project"_s << u"the project's settings changed on "_s;
    QTest::newRow("crawl setting given") << u"option"_s
                                         << u"the project's settings differ from those of the checkpoint of"_s;
    QTest::newRow("heading damaged") << u"heading"_s << u"the checkpoint is damaged: its heading cannot be read"_s;
    QTest::newRow("content damaged") << u"content"_s
                                     << u"the checkpoint is damaged: its content is not what was written"_s;
    QTest::newRow("store cut short") << u"store"_s << u"the checkpoint counts"_s;
}

void TestKswResume::resumeIsRefusedWithItsReason()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    EngineHarness harness;
    prepare(harness);
    const QString crawlFolder = harness.path(u"InformationStores/site.crawl/"_s);
    const QStringList options = {u"--connections-per-host=2"_s, u"--max-cache-age=0"_s};
    if (damage != u"none") {
        // A crawl stopped half way leaves its checkpoint.
        const qsizetype before = m_site.requests().size();
        const std::unique_ptr<QProcess> engine = harness.start(options);
        QVERIFY(QTest::qWaitFor([&] { return countSince(m_site, before, "/p10.html") > 0; }, 30'000));
        ::kill(pid_t(engine->processId()), SIGTERM);
        QCOMPARE(EngineHarness::waitFor(*engine).exitCode, 5);
        QVERIFY2(harness.logText().contains(u"It can be resumed from its checkpoint"_s), qPrintable(harness.logText()));
    }
    QFile checkpoint(crawlFolder + u"checkpoint"_s);
    QStringList resumeOptions = options + QStringList{u"--resume"_s};
    if (damage == u"project") {
        QTest::qWait(1100); // a later time than the checkpoint's, to the second
        harness.settings.IgnoreURLsString = u"/p3"_s;
        harness.writeProject();
    } else if (damage == u"option") {
        resumeOptions << u"--host-delay=5"_s;
    } else if (damage == u"heading" || damage == u"content") {
        QVERIFY(checkpoint.open(QIODevice::ReadWrite));
        QByteArray bytes = checkpoint.readAll();
        bytes[damage == u"heading" ? 3 : bytes.size() / 2] ^= 0x20;
        checkpoint.seek(0);
        checkpoint.write(bytes);
        checkpoint.close();
    } else if (damage == u"store") {
        QVERIFY(QFile::resize(crawlFolder + u"links"_s, 10));
    }
    const EngineHarness::Result refused = harness.run(resumeOptions);
    QCOMPARE(refused.exitCode, 8);
    QVERIFY2(refused.errors.contains(reason.toUtf8()), refused.errors.constData());
    QVERIFY(harness.logText().contains(reason));
    if (damage == u"project") {
        harness.settings.IgnoreURLsString.clear();
        harness.writeProject();
    }

    // Without --resume the run starts afresh, and once done leaves no crawl behind.
    QCOMPARE(harness.run(options).exitCode, 0);
    QVERIFY(!QFileInfo::exists(crawlFolder));
    compareReports(reportsOf(harness), m_expected);
}

void TestKswResume::stoppedCrawlResumesCountingOn()
{
    EngineHarness harness;
    prepare(harness);
    const QStringList options = {u"--connections-per-host=2"_s, u"--max-cache-age=0"_s};
    const qsizetype before = m_site.requests().size();
    const std::unique_ptr<QProcess> engine = harness.start(options);
    QVERIFY(QTest::qWaitFor([&] { return countSince(m_site, before, "/p20.html") > 0; }, 30'000));
    ::kill(pid_t(engine->processId()), SIGTERM);
    QCOMPARE(EngineHarness::waitFor(*engine).exitCode, 5);
    const int requestsBefore = int(m_site.requests().size());

    const EngineHarness::Result resumed = harness.run(options + QStringList{u"--resume"_s});
    QVERIFY2(resumed.exitCode == 0, resumed.errors.constData());
    const QString log = harness.logText();
    const QRegularExpressionMatch counts =
        QRegularExpression(u"Resuming the crawl that started .* from its checkpoint of .*: (\\d+) pages crawled"_s)
            .match(log);
    QVERIFY2(counts.hasMatch(), qPrintable(log));
    QVERIFY(counts.captured(1).toInt() >= 10);
    // The pages crawled before the stop are not asked again.
    QVERIFY(m_site.requests().size() - requestsBefore < m_requests - 10);
    compareReports(reportsOf(harness), m_expected);
}

void TestKswResume::passwordsNeverReachACheckpoint()
{
    SiteServer site;
    QVERIFY(site.listen());
    QList<QByteArray> pages;
    for (int i = 0; i < 10; ++i) {
        pages << "/slow" + QByteArray::number(i);
        SiteResponse page = SiteResponse::html("<title>Slow</title>");
        page.delayMs = 60;
        site.route(pages.last(), page);
    }
    site.page("/members", "<a href=\"" +
                              site.url(u"/private"_s).replace(u"http://"_s, u"http://alice:s3cr3t@"_s).toLatin1() +
                              "\">the members' area</a>");
    site.page("/first", linksPage({"/members"}));
    SiteResponse slowPrivate = SiteResponse::html("<title>Private</title>");
    slowPrivate.delayMs = 3000; // still being asked when the crawl is stopped
    site.route("/private", slowPrivate);
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    // The password comes with a page read once the first checkpoints are written.
    site.page("/", linksPage(pages + QList<QByteArray>{"/first"}));
    harness.writeProject();
    const std::unique_ptr<QProcess> engine =
        harness.start({u"--checkpoint-every=0.05"_s, u"--connections-per-host=1"_s});
    QVERIFY(QTest::qWaitFor([&] { return site.count("/private") > 0; }, 30'000));
    ::kill(pid_t(engine->processId()), SIGTERM);
    QCOMPARE(EngineHarness::waitFor(*engine).exitCode, 5);
    QVERIFY2(harness.logText().contains(u"No more checkpoints are written: a URL of this crawl holds a password"_s),
             qPrintable(harness.logText()));
    const QString crawlFolder = harness.path(u"InformationStores/site.crawl"_s);
    for (const QFileInfo& file : QDir(crawlFolder).entryInfoList(QDir::Files)) {
        QFile f(file.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(!f.readAll().contains("s3cr3t"), qPrintable(file.fileName()));
    }
    // Resumed from the last checkpoint before the password was met, the crawl completes.
    const EngineHarness::Result resumed = harness.run({u"--resume"_s, u"--connections-per-host=1"_s});
    QVERIFY2(resumed.exitCode == 0, resumed.errors.constData());
    QVERIFY(harness.logText().contains(u"Resuming the crawl"_s));
}

QTEST_GUILESS_MAIN(TestKswResume)
#include "tst_kswresume.moc"
