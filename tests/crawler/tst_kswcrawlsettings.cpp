// The engine takes a project's crawl settings from the settings file beside its project file, and
// an option on its command line over the file; a settings file it cannot use stops the run before
// any request, saying which line and why.
#include "EngineHarness.h"
#include "SiteServer.h"

#include "contract/CrawlSettings.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class TestKswCrawlSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settingsFileUnderTheCommandLine_data();
    void settingsFileUnderTheCommandLine();
};

void TestKswCrawlSettings::settingsFileUnderTheCommandLine_data()
{
    QTest::addColumn<QByteArray>("file"); // the settings file's text; none when null
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("logLine");       // a line of the log
    QTest::addColumn<QString>("target");        // the link to a missing anchor as links.csv shows it
    QTest::addColumn<QString>("anchorVerdict"); // and its category there

    QTest::newRow("no settings file") << QByteArray() << QStringList() << 0 << u"Crawl started"_s << u"/a#gone"_s
                                      << u"missing anchor"_s;
    QTest::newRow("the file turns the check off")
        << QByteArray("# written by hand\n\nfragment-check = no\r\nmax-body-kib = 64\n") << QStringList() << 0
        << u"timeout = 5, max-body-kib = 64, fragment-check = no"_s << u"/a"_s << u"ok"_s;
    QTest::newRow("the command line wins")
        << QByteArray("fragment-check = no\n") << QStringList{u"--fragment-check=yes"_s} << 0
        << u"Crawl settings: connect-timeout = 2, timeout = 5"_s << u"/a#gone"_s << u"missing anchor"_s;
    QTest::newRow("the command line alone")
        << QByteArray() << QStringList{u"--no-fragment-check"_s} << 0 << u"Crawl started"_s << u"/a"_s << u"ok"_s;
    QTest::newRow("a setting given twice")
        << QByteArray("host-delay = 10\nhost-delay = 5\n") << QStringList() << 2
        << u"the crawl settings cannot be used: {file}: line 2: host-delay is set twice"_s << QString() << QString();
    QTest::newRow("an unknown setting") << QByteArray("speed = fast\n") << QStringList() << 2
                                        << u"{file}: line 1: there is no setting \"speed\""_s << QString() << QString();
    QTest::newRow("out of range") << QByteArray("timeout = 0\n") << QStringList() << 2
                                  << u"line 1: timeout takes a whole number from 1 to 3600 s"_s << QString()
                                  << QString();
    QTest::newRow("not a number") << QByteArray("\nconnections = many\n") << QStringList() << 2
                                  << u"line 2: connections takes a whole number from 1 to 256"_s << QString()
                                  << QString();
}

void TestKswCrawlSettings::settingsFileUnderTheCommandLine()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, logLine);
    QFETCH(QString, target);
    QFETCH(QString, anchorVerdict);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<title>Home</title><a href=\"/a#gone\">gone</a>");
    site.page("/a", "<title>A</title><p id=\"here\">here</p>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    const QString settingsPath = harness.path(harness.settings.ProjectName + u".settings");
    if (!file.isNull()) {
        QFile settings(settingsPath);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(file);
    }
    logLine.replace(u"{file}"_s, settingsPath.mid(harness.folder().size() + 1));

    const EngineHarness::Result result = harness.run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    const QString log = harness.logText();
    QVERIFY2(log.contains(logLine), qPrintable(log));
    if (exitCode != 0) {
        QVERIFY(log.contains(u"The crawl did not complete."_s));
        QVERIFY(site.requests().isEmpty());
        return;
    }
    const QStringList row = harness.linkRow(site.url(target));
    QVERIFY2(row.size() > 3, qPrintable(row.join(u',')));
    QCOMPARE(row.at(3), anchorVerdict);
}

QTEST_GUILESS_MAIN(TestKswCrawlSettings)
#include "tst_kswcrawlsettings.moc"
