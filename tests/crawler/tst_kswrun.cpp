// The engine's contract with the job manager: command line, exit status, lock file, log pointer, log
// and its summary sentence, on success, on every kind of failure and on SIGTERM; and what it offers a
// CI job that runs it without the window: a JUnit file and an exit status for broken links.
#include "EngineHarness.h"
#include "SiteServer.h"

#include "contract/EngineContract.h"
#include "contract/RunProgress.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>

using namespace Qt::StringLiterals;

// Runs the engine executable as a child process and judges it from outside, by its exit status,
// its output and the files it leaves in the harness's folder. The crawling tests follow one path:
// start a SiteServer, give it pages, set the harness's settings from the server's address, write
// the project file, run the engine, then read back log, reports and lock. The server has to listen
// first because its address goes into the project, and settings have to be complete before
// writeProject(). The expected statuses are 0 for a completed crawl, 1 for a bad command line, 2
// for a refused project, 3 for unwritable reports, 4 for an unusable start page, 5 for SIGTERM, 6
// for broken links and 7 for a folder in use.
class TestKswRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandLineWithoutCrawl_data();
    void commandLineWithoutCrawl();
    void completedCrawlLeavesSummaryAndReports();
    void lockAndLogExistWhileCrawling();
    void failureSaysWhyWithoutSummary_data();
    void failureSaysWhyWithoutSummary();
    void sigtermStopsTheCrawl();
    void aSecondEngineLeavesTheFirstAlone();
    void crawledTextCannotForgeTheSummary();
    void junitFileAndExitStatus_data();
    void junitFileAndExitStatus();
};

// The output column is a fragment, not the whole message, so wording around it may change without
// breaking a row.
void TestKswRun::commandLineWithoutCrawl_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"Exit status:"_s;
    QTest::newRow("version") << QStringList{u"--version"_s} << 0 << u"3.2"_s;
    // An empty command line counts as an error with status 1; it does not fall back to the help
    // text with status 0.
    QTest::newRow("no project") << QStringList{} << 1 << u"no project file given"_s;
    // The folder holds no a.ini. A missing project file gives status 2 elsewhere in these tests,
    // so status 1 here shows that the options are checked before the project is read.
    QTest::newRow("unknown option") << QStringList{u"--c=a.ini"_s, u"--fast"_s} << 1 << u"unknown option"_s;
    QTest::newRow("bad number") << QStringList{u"--c=a.ini"_s, u"--timeout=0"_s} << 1 << u"--timeout takes"_s;
    // The run of blanks is part of the expected text, so changing the column layout of the help
    // output breaks this row.
    QTest::newRow("help names the options for CI")
        << QStringList{u"--help"_s} << 0 << u"--fail-on-broken            end with exit status 6"_s;
    QTest::newRow("JUnit without a file")
        << QStringList{u"--c=a.ini"_s, u"--junit"_s} << 1 << u"--junit needs a value: --junit=<file>"_s;
    QTest::newRow("switch with a value") << QStringList{u"--c=a.ini"_s, u"--quiet=yes"_s} << 1
                                         << u"--quiet takes no value"_s;
}

// Starts the executable directly instead of through harness.run(), so that the command line holds
// exactly the row's arguments, which the row without arguments depends on.
void TestKswRun::commandLineWithoutCrawl()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    EngineHarness harness;
    QProcess engine;
    engine.setWorkingDirectory(harness.folder());
    engine.start(QStringLiteral(KSW_EXECUTABLE), arguments);
    // Also false when the program could not be started, so a missing executable fails here and not
    // at the comparison of exit codes.
    QVERIFY(engine.waitForFinished(30'000));
    QCOMPARE(engine.exitCode(), exitCode);
    // Both channels are joined, so a row need not say whether its text goes to standard output or
    // to standard error.
    const QString printed = QString::fromLocal8Bit(engine.readAllStandardOutput() + engine.readAllStandardError());
    QVERIFY2(printed.contains(output), qPrintable(printed));
    QVERIFY(!harness.lockExists());
    // The folder must stay empty: a command line that leads to no crawl may not leave a log, a log
    // pointer or a report folder behind.
    QVERIFY(QDir(harness.folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void TestKswRun::completedCrawlLeavesSummaryAndReports()
{
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<title>Home</title><a href=\"/a\">A</a>");
    site.page("/a", "<title>A</title>");
    EngineHarness harness;
    // The blank in the name matters: the log's summary must write it as my_site, while the
    // report's title keeps "my site".
    harness.settings.ProjectName = u"my site"_s;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();

    const EngineHarness::Result result = harness.run();
    QCOMPARE(result.exitCode, 0);
    QVERIFY(!harness.lockExists());
    const QString pointer = harness.logPointer();
    QVERIFY(!pointer.isEmpty());
    // The pointer is used as a bare file name in the next check, so a line break at its end would
    // make a path that does not exist.
    QVERIFY(!pointer.contains(u'\n') && !pointer.contains(u'\r'));
    QVERIFY(QFile::exists(harness.path(u"Logs/"_s + pointer)));
    const QString log = harness.logText();
    QVERIFY2(log.contains(u"Crawl of project my_site "_s), qPrintable(log));
    // Exactly one occurrence is required, because the phrase is what tells a completed crawl from
    // the others.
    QCOMPARE(log.count(EngineContract::completionPhrase()), 1);
    const QString time = summaryTimeOf(log);
    QVERIFY2(time.endsWith(u" second"_s) || time.endsWith(u" seconds"_s), qPrintable(time));
    QVERIFY(log.contains(u"2 pages crawled"_s));
    // The last line has to be closed with carriage return and line feed, although the engine runs
    // on a POSIX system here.
    QVERIFY(log.endsWith(u"\r\n"_s));
    QVERIFY(harness.report(EngineContract::reportMainPage()).contains(u"<title>Crawl report: my site</title>"_s));
    QCOMPARE(harness.linkRows().size(), 1); // the link from / to /a
}

void TestKswRun::lockAndLogExistWhileCrawling()
{
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<a href=\"/slow\">slow</a>");
    SiteResponse slow = SiteResponse::html("<title>Slow</title>");
    // The delay keeps the crawl open after the request for /slow has arrived; the checks of the
    // running state have to fit into these 1.5 seconds.
    slow.delayMs = 1500;
    site.route("/slow", slow);
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();

    const std::unique_ptr<QProcess> engine = harness.start();
    // One request for /slow proves that the engine has read the first page and now waits for the
    // second, so the checks below look at a crawl in progress and not at one that is still
    // starting.
    QTRY_VERIFY_WITH_TIMEOUT(site.count("/slow") == 1, 20'000);
    QVERIFY(harness.lockExists());
    QVERIFY2(harness.logText().contains(u"Crawl started"_s), qPrintable(harness.logText()));
    // The phrase must be absent until the end, or a reader of the log would take a running crawl
    // for a completed one.
    QVERIFY(!harness.logText().contains(EngineContract::completionPhrase()));
    QCOMPARE(EngineHarness::waitFor(*engine).exitCode, 0);
    QVERIFY(!harness.lockExists());
    QVERIFY(harness.logText().contains(EngineContract::completionPhrase()));
}

// In each row, replace is a piece of the project file and with is what takes its place. {site} and
// {outside} are filled in by the test, since the port and the folder are not known when the table
// is built. Two values are markers: the start target "closed" asks for an address that refuses
// connections, and "missing" in replace means that no project file is written.
void TestKswRun::failureSaysWhyWithoutSummary_data()
{
    QTest::addColumn<QString>("startTarget");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("with");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("invalid expression") << u"/"_s << u"[IgnoreURLsString] = "_s << u"[IgnoreURLsString] = (a"_s << 2
                                        << u"IgnoreURLsString \"(a\" is not a valid regular expression"_s;
    QTest::newRow("absolute report folder") << u"/"_s << u"[OutputDir] = Reports/site"_s << u"[OutputDir] = {outside}"_s
                                            << 2 << u"[OutputDir] = {outside} is refused: it is an absolute path"_s;
    // The first ".." only cancels Reports and the second leaves the working folder:
    // Reports/../../x comes down to ../x. A check that looked just at the start of the path would
    // let it pass.
    QTest::newRow("report folder climbs out")
        << u"/"_s << u"[OutputDir] = Reports/site"_s << u"[OutputDir] = Reports/../../x"_s << 2
        << u"climbs out of the working folder"_s;
    // The backslash has to count as a separator on this platform too, otherwise ..\Logs would pass
    // as an odd but harmless folder name.
    QTest::newRow("log folder climbs out") << u"/"_s << u"[LogFileDir] = Logs"_s << u"[LogFileDir] = ..\\Logs"_s << 2
                                           << u"[LogFileDir] = ..\\Logs is refused"_s;
    QTest::newRow("not http") << u"/"_s << u"[StartURL] = http"_s << u"[StartURL] = ftp"_s << 2
                              << u"is not an http or https address"_s;
    QTest::newRow("start outside the base")
        << u"/"_s << u"[BaseURL] = "_s << u"[BaseURL] = {site}/docs/"_s << 2 << u"lies outside the BaseURL"_s;
    // The start URL lies inside the base, so the settings are accepted; that it leads outside is
    // known only from the server's answer. Hence status 4, where the row before has 2.
    QTest::newRow("start redirects out of the base")
        << u"/docs/"_s << u"[BaseURL] = "_s << u"[BaseURL] = {site}/docs/"_s << 4
        << u"the start URL redirects to {site}/elsewhere/, outside the Base URL"_s;
    QTest::newRow("start page missing") << u"/missing"_s << QString() << QString() << 4
                                        << u"gave no page: broken (HTTP 404)"_s;
    QTest::newRow("start host refuses") << u"closed"_s << QString() << QString() << 4 << u"unreachable host"_s;
    QTest::newRow("no project file") << u"/"_s << u"missing"_s << QString() << 2
                                     << u"the project file cannot be read"_s;
}

// Each failure must leave the same traces: its own status, a log that gives the reason, a pointer
// to that log, no lock and no report.
void TestKswRun::failureSaysWhyWithoutSummary()
{
    QFETCH(QString, startTarget);
    QFETCH(QString, replace);
    QFETCH(QString, with);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<title>Home</title>");
    site.route("/docs/", SiteResponse::redirect("/elsewhere/"));
    site.page("/elsewhere/", "<title>Elsewhere</title>");
    // The row's texts are completed before the project is written, because with goes into the file
    // and reason is compared with the log.
    with.replace(u"{site}"_s, site.url());
    reason.replace(u"{site}"_s, site.url());
    EngineHarness harness;
    // An absolute folder just outside the application folder, where a climbing one would end up too.
    const QString outside = QDir::cleanPath(harness.path(u"../x"_s));
    with.replace(u"{outside}"_s, outside);
    reason.replace(u"{outside}"_s, outside);
    if (startTarget == u"closed") {
        harness.settings.StartURL = refusedUrl(u"/"_s);
        // Stops here when no refusing address could be had, since the row would otherwise test an
        // empty start URL.
        QVERIFY(!harness.settings.StartURL.isEmpty());
    } else {
        harness.settings.StartURL = site.url(startTarget);
    }
    if (replace != u"missing")
        harness.writeProject({{replace, with}});

    const EngineHarness::Result result = harness.run();
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(!harness.lockExists());
    const QString log = harness.logText();
    QVERIFY2(log.contains(reason), qPrintable(log));
    QVERIFY(log.contains(u"The crawl did not complete."_s));
    QVERIFY(!log.contains(EngineContract::completionPhrase()));
    // The log is expected under Logs even in the rows where the project names a refused log folder
    // or cannot be read at all, so the reason can be found in the same place.
    QVERIFY(harness.logPointer().size() > 0 && QFile::exists(harness.path(u"Logs/"_s + harness.logPointer())));
    // Covers both kinds of refused report folder: neither the absolute path nor the climbing one
    // may have been created before the refusal.
    QVERIFY(!QFile::exists(outside));
    QVERIFY(harness.report(EngineContract::reportMainPage()).isEmpty());
}

// The page /never is requested but not answered, which holds the engine in mid-crawl until the
// signal arrives.
void TestKswRun::sigtermStopsTheCrawl()
{
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<a href=\"/never\">never</a>");
    SiteResponse never;
    never.neverAnswer = true;
    site.route("/never", never);
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();

    // The long timeout keeps the pending request from expiring by itself, which would let the
    // crawl complete before the signal is sent.
    const std::unique_ptr<QProcess> engine = harness.start({u"--timeout=60"_s});
    QTRY_VERIFY_WITH_TIMEOUT(site.count("/never") == 1, 20'000);
    QVERIFY(harness.lockExists());
    // Read while the engine runs, because QProcess gives 0 once the process has ended, and the
    // number is compared with the progress file below.
    const qint64 pid = engine->processId();
    ::kill(pid_t(pid), SIGTERM);
    // Ten seconds is far less than the request's timeout of 60, so an engine that waits for its
    // open request before stopping fails here.
    const EngineHarness::Result result = EngineHarness::waitFor(*engine, 10'000);
    QCOMPARE(result.exitCode, 5);
    // QProcess reports a process that a signal ended as crashed. The engine therefore has to catch
    // SIGTERM and leave by a normal exit with status 5.
    QVERIFY(!result.crashed);
    QVERIFY(!harness.lockExists());
    const QString log = harness.logText();
    QVERIFY2(log.contains(u"stopped by SIGTERM"_s), qPrintable(log));
    QVERIFY(!log.contains(EngineContract::completionPhrase()));
    // The report of what was crawled says that the crawl did not complete, and so does the last snapshot.
    const QString report = harness.report(u"default.htm"_s);
    QVERIFY2(report.contains(u"This crawl did not complete: it was stopped by SIGTERM"_s), qPrintable(report));
    // Unlike the failures above, a stopped crawl still writes its reports, for the pages it had
    // read by then.
    QVERIFY(QFile::exists(harness.path(u"Reports/site/links.csv"_s)));
    const auto progress = EngineContract::readProgressFile(harness.path(EngineContract::progressFileName()));
    QVERIFY(progress);
    QCOMPARE(progress->state, EngineContract::RunProgress::State::Stopped);
    QCOMPARE(progress->pid, pid);
    // Only the start page counts; /never was requested but gave no page.
    QCOMPARE(progress->pagesCrawled, 1);
    QCOMPARE(progress->reason, u"it was stopped by SIGTERM"_s);
}

// Two projects share one folder. Both files are written first, and ProjectName then selects the
// one that the next start uses.
void TestKswRun::aSecondEngineLeavesTheFirstAlone()
{
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<a href=\"/slow\">slow</a>");
    SiteResponse slow = SiteResponse::html("<title>Slow</title>");
    // The second engine has to start and be refused within this delay, while the first still holds
    // the lock.
    slow.delayMs = 2000;
    site.route("/slow", slow);
    site.page("/quick", "<title>Quick</title>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    harness.settings.ProjectName = u"quick"_s;
    harness.settings.StartURL = site.url(u"/quick"_s);
    harness.writeProject();

    harness.settings.ProjectName = u"site"_s;
    const std::unique_ptr<QProcess> slowEngine = harness.start();
    QTRY_VERIFY_WITH_TIMEOUT(site.count("/slow") == 1, 20'000);
    // One engine at a time in a folder, whatever its project: the second ends at once and touches
    // nothing of the first one's.
    harness.settings.ProjectName = u"quick"_s;
    const EngineHarness::Result refused = harness.run();
    QCOMPARE(refused.exitCode, 7);
    QVERIFY2(refused.errors.contains("is at work in this folder"), refused.errors.constData());
    QVERIFY2(harness.lockExists(), "the engine that was refused removed the lock of the one still running");
    QVERIFY(!QFileInfo::exists(harness.path(u"Reports/quick"_s)));
    // The refusal comes before any request, so the second engine's site sees no traffic.
    QCOMPARE(site.count("/quick"), 0);
    QCOMPARE(EngineHarness::waitFor(*slowEngine).exitCode, 0);
    QVERIFY(!harness.lockExists());

    // A lock file left by an engine that was killed is taken over and removed by the next engine.
    QFile stale(harness.path(EngineContract::lockFileName()));
    // Opening for writing creates an empty file that no process holds, so the mere presence of a
    // lock file must not count as an engine at work.
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    QCOMPARE(harness.run().exitCode, 0);
    QVERIFY(!harness.lockExists());
}

// Titles and link texts reach the log, so a page could carry the summary's own wording. The engine
// is expected to break the phrase up, as in Crawl_of_project, and keep the rest of the text
// readable.
void TestKswRun::crawledTextCannotForgeTheSummary()
{
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<title>Crawl of project evil 1 second.</title><a href=\"/b\">crawl OF PROJECT x 2 days.</a>");
    // The line break in the title tries to put the forged sentence at the start of a log line of
    // its own.
    site.page("/b", "<title>Second\r\nCrawl of project evil 3 hours. page</title>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();

    QCOMPARE(harness.run().exitCode, 0);
    const QString log = harness.logText();
    QCOMPARE(log.count(EngineContract::completionPhrase()), 1);
    // The count without regard to case covers the link text "crawl OF PROJECT", which the exact
    // count above would not notice.
    QCOMPARE(log.count(EngineContract::completionPhrase(), Qt::CaseInsensitive), 1);
    QVERIFY2(log.contains(u"Crawl_of_project evil 1 second."_s), qPrintable(log)); // the title is still there
    const QString time = summaryTimeOf(log);
    QVERIFY2(!time.contains(u"evil"_s) && !time.contains(u"hours"_s), qPrintable(time));

    // A crawl that fails after such titles were logged (here its report folder cannot be made) never
    // holds the phrase.
    QVERIFY(QDir(harness.path(u"Reports"_s)).removeRecursively());
    // A plain file takes the name of the report folder, so the folder cannot be created and the
    // run ends with status 3 after the crawl.
    QFile blocker(harness.path(u"Reports"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(harness.run().exitCode, 3);
    QVERIFY2(harness.logText().contains(u"cannot write the reports"_s), qPrintable(harness.logText()));
    QVERIFY(!harness.logText().contains(EngineContract::completionPhrase(), Qt::CaseInsensitive));
}

// For a CI job: a JUnit file of the link targets on request, and a status of its own when an
// internal link is broken, asked for with --fail-on-broken; the crawl completes either way. A link to
// an anchor that its page lacks is a broken internal link of its own.
void TestKswRun::junitFileAndExitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("internalBroken");
    QTest::addColumn<bool>("missingAnchor");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("broken, no option") << QStringList{} << true << false << 0;
    QTest::newRow("broken, --fail-on-broken") << QStringList{u"--fail-on-broken"_s} << true << false << 6;
    // The external page and the unreachable address are broken in each row, so status 0 here shows
    // that they do not count for --fail-on-broken.
    QTest::newRow("only external broken") << QStringList{u"--fail-on-broken"_s} << false << false << 0;
    QTest::newRow("only a missing anchor") << QStringList{u"--fail-on-broken"_s} << false << true << 6;
    QTest::newRow("JUnit and status") << QStringList{u"--junit=ci/links.xml"_s, u"--fail-on-broken"_s} << true << true
                                      << 6;
    QTest::newRow("JUnit only") << QStringList{u"--junit=ci/links.xml"_s} << false << false << 0;
}

void TestKswRun::junitFileAndExitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, internalBroken);
    QFETCH(bool, missingAnchor);
    QFETCH(int, exitCode);
    SiteServer site;
    QVERIFY(site.listen());
    SiteServer other;
    // A second loopback address makes this server another host than the site. It has no pages, so
    // its /gone is a broken external link.
    QVERIFY(other.listen(QHostAddress(u"127.0.0.2"_s)));
    const QByteArray unreachable = refusedUrl(u"/x"_s).toLatin1();
    QVERIFY(!unreachable.isEmpty());
    const QByteArray external = other.url(u"/gone"_s).toLatin1();
    site.page("/", "<a href=\"/a\">a</a><a href=\"/gone\">gone</a><a href=\"" + external +
                       "\">external</a>"
                       "<a href=\"" +
                       unreachable + "\">unreachable</a>");
    // /gone is linked from here as well as from the start page and must still give one test case.
    // The link to /a#here names an anchor that exists and gets no case of its own.
    site.page("/a",
              "<h2 id=\"here\">A</h2><a href=\"/gone\">gone</a><a href=\"/\">home</a><a href=\"/a#here\">here</a>" +
                  QByteArray(missingAnchor ? "<a href=\"/a#nowhere\">nowhere</a>" : ""));
    // Without this page the server answers /gone as missing, which is what makes the internal link
    // broken.
    if (!internalBroken)
        site.page("/gone", "<title>Here</title>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    const EngineHarness::Result result = harness.run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(harness.logText().contains(EngineContract::completionPhrase())); // completed either way

    const QString junitPath = harness.path(u"ci/links.xml"_s);
    // Without the option no file may appear. With it, the engine also has to create the folder ci,
    // which nothing in this test makes.
    if (!arguments.contains(u"--junit=ci/links.xml"_s)) {
        QVERIFY(!QFile::exists(junitPath));
        return;
    }
    QFile junit(junitPath);
    QVERIFY(junit.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&junit);
    QMap<QString, QString> cases; // name: "pass", "failure" or "skipped"
    QString current;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"testcase") {
            current = xml.attributes().value(u"name"_s).toString();
            QVERIFY2(!cases.contains(current), qPrintable(current));
            // A case starts as passed and is overwritten if a failure or skipped element follows
            // inside it. For a broken /gone the entry goes from "pass" to "failure".
            cases[current] = u"pass"_s;
        } else if (xml.name() == u"failure" || xml.name() == u"skipped") {
            cases[current] = xml.name().toString();
        }
    }
    // The loop ends on a parse error as well as at the end of the document, so a truncated file
    // would go unnoticed without this check.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QMap<QString, QString> expected = {
        {site.url(u"/a"_s), u"pass"_s},
        {site.url(u"/"_s), u"pass"_s},
        {site.url(u"/gone"_s), internalBroken ? u"failure"_s : u"pass"_s},
        {QString::fromLatin1(external), u"failure"_s},
        {QString::fromLatin1(unreachable), u"skipped"_s},
    };
    if (missingAnchor)
        expected.insert(site.url(u"/a#nowhere"_s), u"failure"_s);
    // Comparing the whole map also catches cases that should not be there. An unreachable address
    // is expected as skipped, not as failed, because nothing is known about its page.
    QCOMPARE(cases, expected);
}

// Sets up a core application without a window system, so the test runs on machines that have no
// display.
QTEST_GUILESS_MAIN(TestKswRun)
#include "tst_kswrun.moc"
