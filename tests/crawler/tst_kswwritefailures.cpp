// The engine on a disk that fills: every write is checked, the first failure ends the crawl at once
// with the system's reason on standard error and exit status 3, and the log pointer is never left
// half-written. The disk is filled by a file-size limit on the engine's process everywhere, and by a
// small tmpfs where the test may mount one (as root).
#include "EngineHarness.h"
#include "SiteServer.h"

#include "contract/EngineContract.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int LinkCount = 3000;

// A start page with LinkCount links to pages that do not exist. With long addresses every verbose log
// line is about a kilobyte; with long link texts every record of the link store is.
QByteArray manyLinks(bool longUrls)
{
    const QByteArray padding(longUrls ? 1000 : 10, 'F');
    const QByteArray text(longUrls ? 1 : 110, 't');
    QByteArray html = "<title>Many</title>";
    for (int i = 0; i < LinkCount; ++i)
        html += "<a href=\"/p/" + padding + QByteArray::number(i) + "\">" + text + "</a>\n";
    return html;
}

void limitFileSize(EngineHarness& harness, rlim_t bytes)
{
    harness.childSetUp = [bytes] {
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
}

// Mounts a tmpfs of the given size on folder; false where mounting is not allowed.
bool mountSmallDisk(const QString& folder, const QString& size)
{
    return QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size="_s + size, u"tmpfs"_s, folder}) == 0;
}

int pageRequests(const SiteServer& site)
{
    int count = 0;
    for (const SiteRequest& request : site.requests())
        count += request.target.startsWith("/p/") ? 1 : 0;
    return count;
}

} // namespace

class TestKswWriteFailures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fillingDiskEndsTheCrawl_data();
    void fillingDiskEndsTheCrawl();
    void fullDiskStopsBeforeTheCrawl_data();
    void fullDiskStopsBeforeTheCrawl();
    void copyThatCannotBeWrittenEndsTheCrawl_data();
    void copyThatCannotBeWrittenEndsTheCrawl();
};

void TestKswWriteFailures::fillingDiskEndsTheCrawl_data()
{
    QTest::addColumn<bool>("tmpfs");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("maxPageRequests");
    // verbose: the log fills first; quiet: the link store does, while the log can still say why. The
    // 64 KiB limit is reached a few dozen pages in, the 2 MiB disk after about 2,000 log lines of a
    // kilobyte: the crawl must end there, not go on through the rest of the links.
    QTest::newRow("size limit, log") << false << true << u"File too large"_s << 200;
    QTest::newRow("size limit, link store") << false << false << u"File too large"_s << 200;
    QTest::newRow("tmpfs, log") << true << true << u"No space left on device"_s << 2500;
}

void TestKswWriteFailures::fillingDiskEndsTheCrawl()
{
    QFETCH(bool, tmpfs);
    QFETCH(bool, verbose);
    QFETCH(QString, reason);
    QFETCH(int, maxPageRequests);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", manyLinks(verbose));
    EngineHarness harness;
    if (tmpfs && !mountSmallDisk(harness.folder(), u"2m"_s))
        QSKIP("cannot mount a tmpfs here (needs root); the size-limit rows cover the same paths");
    const auto unmount = qScopeGuard([&] {
        if (tmpfs)
            QProcess::execute(u"umount"_s, {harness.folder()});
    });
    if (!tmpfs)
        limitFileSize(harness, 64 * 1024);
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject(verbose ? QList<QPair<QString, QString>>{}
                                 : QList<QPair<QString, QString>>{{u"[Verbose] = yes"_s, u"[Verbose] = no"_s}});

    const EngineHarness::Result result = harness.run();
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.errors.contains(reason.toUtf8()), result.errors.constData());
    QVERIFY2(pageRequests(site) < maxPageRequests, qPrintable(QString::number(pageRequests(site))));
    QVERIFY(!harness.lockExists());
    const QString log = harness.logText();
    QVERIFY(!log.contains(EngineContract::completionPhrase()));
    if (!verbose)
        QVERIFY2(log.contains(u"Error: the crawl cannot be recorded: "_s) && log.contains(reason), qPrintable(log));
}

void TestKswWriteFailures::fullDiskStopsBeforeTheCrawl_data()
{
    QTest::addColumn<bool>("tmpfs");
    QTest::addColumn<QString>("reason");
    QTest::newRow("size limit") << false << u"File too large"_s;
    QTest::newRow("tmpfs") << true << u"No space left on device"_s;
}

void TestKswWriteFailures::fullDiskStopsBeforeTheCrawl()
{
    QFETCH(bool, tmpfs);
    QFETCH(QString, reason);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<title>Home</title><a href=\"/p/1\">one</a>");
    EngineHarness harness;
    if (tmpfs && !mountSmallDisk(harness.folder(), u"1m"_s))
        QSKIP("cannot mount a tmpfs here (needs root); the size-limit row covers the same paths");
    const auto unmount = qScopeGuard([&] {
        if (tmpfs)
            QProcess::execute(u"umount"_s, {harness.folder()});
    });
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    if (tmpfs) {
        QFile filler(harness.path(u"filler"_s));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    } else {
        limitFileSize(harness, 0);
    }

    const EngineHarness::Result result = harness.run();
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.errors.contains(reason.toUtf8()), result.errors.constData());
    QCOMPARE(site.count("/"), 0);
    const QString pointerPath = harness.path(EngineContract::logPointerFileName());
    QVERIFY2(!QFile::exists(pointerPath) || QFileInfo(pointerPath).size() > 0, "KSW.act was left empty");
    QVERIFY(!harness.lockExists());
}

void TestKswWriteFailures::copyThatCannotBeWrittenEndsTheCrawl_data()
{
    QTest::addColumn<QByteArray>("type");
    // An image is written as it arrives by the fetcher; a page by the parser after reading it.
    QTest::newRow("image") << QByteArray("image/png");
    QTest::newRow("page") << QByteArray("text/html");
}

// The HTML Help report stages copies of what the pages show; a copy that the disk cannot take is a
// failed write like any other, not a missing copy or a broken link.
void TestKswWriteFailures::copyThatCannotBeWrittenEndsTheCrawl()
{
    QFETCH(QByteArray, type);
    SiteServer site;
    QVERIFY(site.listen());
    const bool page = type == "text/html";
    site.page("/",
              page ? "<title>Home</title><a href=\"/big\">big</a>" : "<title>Home</title><img src=\"/big\" alt=\"\">");
    SiteResponse big;
    big.body = (page ? QByteArray("<title>Big</title>") : QByteArray()) + QByteArray(200 * 1024, 'x');
    big.header("Content-Type", type);
    site.route("/big", big);
    EngineHarness harness;
    limitFileSize(harness, 64 * 1024);
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.HTMLHelpOutput = true;
    harness.writeProject({{u"[Verbose] = yes"_s, u"[Verbose] = no"_s}});

    const EngineHarness::Result result = harness.run();
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.errors.contains("File too large"), result.errors.constData());
    QVERIFY2(harness.logText().contains(u"Error: the crawl cannot be recorded: "_s), qPrintable(harness.logText()));
}

QTEST_GUILESS_MAIN(TestKswWriteFailures)
#include "tst_kswwritefailures.moc"
