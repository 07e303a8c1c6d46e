// A start URL or a link with a user name and password: the password goes to its own host as Basic
// authentication and nowhere else. No report, log, progress snapshot, JUnit file or record of the run
// holds it; they show the URL with "***" in its place, and runs still compare with one another.
#include "EngineHarness.h"
#include "SiteServer.h"

#include "contract/EngineContract.h"
#include "contract/RunProgress.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class TestKswCredentials : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passwordIsInNoFile();
    void failuresQuoteNoPassword_data();
    void failuresQuoteNoPassword();
};

namespace {

const QByteArray Password = "secret";

// url ("http://host:port/...") with user and the password before its host.
QString withUser(const QString& url, const QString& user)
{
    return QString(url).replace(u"://"_s, u"://"_s + user + u':' + QString::fromLatin1(Password) + u'@');
}

// The files of the run, each with the name it is listed under, that hold the password's bytes.
QStringList filesWithThePassword(const EngineHarness& harness, const QStringList& files)
{
    QStringList paths;
    for (const QString& folder : {u"Reports"_s, u"Logs"_s, u"InformationStores"_s}) {
        QDirIterator it(harness.path(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
    }
    for (const QString& file : files)
        paths << harness.path(file);
    QStringList holding;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            holding << path + u" (unreadable)"_s;
        else if (file.readAll().contains(Password))
            holding << path;
    }
    return holding;
}

QByteArray basic(const QByteArray& user)
{
    return "Basic " + QByteArray(user + ':' + Password).toBase64();
}

} // namespace

void TestKswCredentials::passwordIsInNoFile()
{
    SiteServer site;
    QVERIFY(site.listen());
    SiteServer other;
    QVERIFY(other.listen(QHostAddress(u"127.0.0.2"_s)));
    const QByteArray external = withUser(other.url(u"/missing"_s), u"bob"_s).toLatin1();
    const QByteArray plain = other.url(u"/plain"_s).toLatin1();
    other.route("/missing", SiteResponse::html("gone", 404));
    other.page("/plain", "<title>Plain</title>");
    // Relative links take the start URL's user information; one names an anchor the page lacks, one
    // has "@" and ":" in its path, where they are no user information.
    QByteArray home = "<title>Home</title><img src=\"/logo.png\" alt=\"logo\">";
    for (const QByteArray& target : {QByteArray("/ok"), QByteArray("/gone"), QByteArray("/moved"),
                                     QByteArray("/ok#nowhere"), QByteArray("/at/x:y@z"), external, plain})
        home += "<a href=\"" + target + "\">a link</a>"; // the link's text is the site's, not a URL
    site.page("/", home);
    site.page("/ok", "<title>OK</title>");
    site.route("/gone", SiteResponse::html("gone", 404));
    site.route("/moved", SiteResponse::redirect("/ok"));
    SiteResponse logo;
    logo.body = "\x89PNG";
    logo.headers = {{"Content-Type", "image/png"}};
    site.route("/logo.png", logo);
    EngineHarness harness;
    harness.settings.StartURL = withUser(site.url(u"/"_s), u"alice"_s);
    harness.settings.BaseURL = harness.settings.StartURL;
    harness.settings.HTMLHelpOutput = true;
    harness.settings.HTMLHelpProg = harness.path(u"no compiler/hhc"_s);
    harness.settings.CreateJavaScriptSearchFacility = true;
    harness.writeProject();
    const QStringList junit{u"--junit=ci/links.xml"_s};
    const EngineHarness::Result result = harness.run(junit);
    QVERIFY2(result.exitCode == 0, result.errors.constData());
    QVERIFY(!result.errors.contains(Password));

    // The password went to its own host only, as Basic authentication: the real URL was fetched.
    // (robots.txt is asked for by the host's address alone.)
    for (const SiteRequest& request : site.requests()) {
        const QByteArray expected = request.target == "/robots.txt" ? QByteArray() : basic("alice");
        QVERIFY2(request.headers.value("authorization") == expected, request.target.constData());
    }
    for (const SiteRequest& request : other.requests()) {
        const QByteArray expected = request.target == "/missing" ? basic("bob") : QByteArray();
        QVERIFY2(request.headers.value("authorization") == expected, request.target.constData());
    }
    QCOMPARE(site.count("/at/x:y@z"), 1);

    // No file holds it; the URLs are there, each shown with its user name.
    const QStringList files{EngineContract::progressFileName(), u"ci/links.xml"_s};
    QCOMPARE(filesWithThePassword(harness, files), QStringList());
    const QString alice = withUser(site.url(), u"alice"_s).replace(QString::fromLatin1(Password), u"***"_s);
    QCOMPARE(harness.linkRow(alice + u"/gone"_s).value(3), u"broken"_s);
    QCOMPARE(harness.linkRow(alice + u"/ok#nowhere"_s).value(3), u"missing anchor"_s);
    QCOMPARE(harness.linkRow(alice + u"/moved"_s).value(4), u"to "_s + alice + u"/ok");
    QCOMPARE(harness.linkRow(alice + u"/at/x:y@z"_s).value(3), u"broken"_s);
    QCOMPARE(harness.linkRow(QString::fromLatin1(external).replace(QString::fromLatin1(Password), u"***"_s)).value(3),
             u"broken"_s);
    QVERIFY(harness.report(u"sitemap.xml"_s).contains(alice + u"/ok"));
    QVERIFY(harness.logText().contains(u"Start URL: "_s + alice + u"/, base URL: " + alice + u'/'));

    // The next run compares with the record this one left: the one link fixed since is told apart
    // from those still broken.
    site.page("/gone", "<title>Back</title>");
    QCOMPARE(harness.run(junit).exitCode, 0);
    const QString report = harness.report(EngineContract::reportMainPage());
    QVERIFY2(report.contains(u"Since the last run</a>: 0 newly broken, 1 fixed"_s), qPrintable(report.left(4000)));
    QVERIFY(report.contains(u"<span class=\"fixed\">fixed</span></td><td class=\"u\"><a href=\""_s + alice +
                            u"/gone\">" + alice + u"/gone</a></td><td>broken: HTTP 404</td><td>ok</td>"));
    QCOMPARE(filesWithThePassword(harness, files), QStringList());
}

void TestKswCredentials::failuresQuoteNoPassword_data()
{
    QTest::addColumn<QString>("start"); // "%1" is the site's root with the user and password
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("start page missing") << u"%1/missing"_s << QString() << 4
                                        << u"the start URL %1/missing gave no page"_s;
    QTest::newRow("start outside the base")
        << u"%1/"_s << u"%1/docs/"_s << 2 << u"the StartURL %1/ lies outside the BaseURL %1/docs/"_s;
    QTest::newRow("start not http") << u"ftp://alice:secret@127.0.0.1/"_s << QString() << 2
                                    << u"StartURL \"ftp://alice:***@127.0.0.1/\" is not an http or https address"_s;
}

void TestKswCredentials::failuresQuoteNoPassword()
{
    QFETCH(QString, start);
    QFETCH(QString, base);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    SiteServer site;
    QVERIFY(site.listen());
    const QString root = withUser(site.url(), u"alice"_s);
    EngineHarness harness;
    harness.settings.StartURL = QString(start).replace(u"%1"_s, root);
    harness.settings.BaseURL = QString(base).replace(u"%1"_s, root);
    harness.writeProject();
    const EngineHarness::Result result = harness.run();
    QCOMPARE(result.exitCode, exitCode);
    const QString shown = QString(root).replace(QString::fromLatin1(Password), u"***"_s);
    QVERIFY2(harness.logText().contains(QString(said).replace(u"%1"_s, shown)), qPrintable(harness.logText()));
    QVERIFY2(!result.errors.contains(Password), result.errors.constData());
    QCOMPARE(filesWithThePassword(harness, {EngineContract::progressFileName()}), QStringList());
}

QTEST_GUILESS_MAIN(TestKswCredentials)
#include "tst_kswcredentials.moc"
