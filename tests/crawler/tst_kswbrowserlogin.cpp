// Logging in with a browser: the user logs in on the site's form in a Chromium window and closes it;
// the site's session cookie comes out, and a crawl that sends it reaches the members' pages.
#include "EngineHarness.h"
#include "SiteServer.h"

#include "platform/Platform.h"
#include "run/BrowserLogin.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Follows a session from the browser to the crawl. One test checks which cookies belong to a host,
// one logs in through a real browser and hands the cookie to the engine in an access file, and one
// lets the session end during a crawl. The browser test plays the user by sending DevTools
// commands over BrowserLogin's own connection. Replies and signals arrive through the event loop
// and fill local variables, so each step waits for the result of the one before.
class TestKswBrowserLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cookiesOfTheSitesHosts_data();
    void cookiesOfTheSitesHosts();
    void loginInTheBrowserLetsTheCrawlIn();
    void sessionThatEndsIsReported();
};

void TestKswBrowserLogin::cookiesOfTheSitesHosts_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("kept");
    QTest::newRow("the host's own") << u"shop.example"_s << u"shop.example"_s << true;
    QTest::newRow("the host's own, any case") << u"Shop.Example"_s << u"shop.example"_s << true;
    // The leading dot makes it a domain cookie, which subdomains receive too; the next row,
    // without the dot, belongs to that one host.
    QTest::newRow("a parent domain's") << u".example"_s << u"shop.example"_s << true;
    QTest::newRow("a parent host's own") << u"example"_s << u"shop.example"_s << false;
    QTest::newRow("a subdomain's") << u"www.shop.example"_s << u"shop.example"_s << false;
    // "shop.example" does end in "hop.example", but not at a dot, so comparing the ends of the
    // names as plain text would wrongly keep this one.
    QTest::newRow("a look-alike") << u".hop.example"_s << u"shop.example"_s << false;
    QTest::newRow("another site's") << u".tracker.example"_s << u"shop.example"_s << false;
}

void TestKswBrowserLogin::cookiesOfTheSitesHosts()
{
    QFETCH(QString, domain);
    QFETCH(QString, host);
    QFETCH(bool, kept);
    // The second cookie is the host's own in every row, so dropping the first must not lose it,
    // and where both are kept the joining with "; " shows.
    const QJsonArray cookies{QJsonObject{{u"name"_s, u"session"_s}, {u"value"_s, u"abc"_s}, {u"domain"_s, domain}},
                             QJsonObject{{u"name"_s, u"theme"_s}, {u"value"_s, u"dark"_s}, {u"domain"_s, host}}};
    QCOMPARE(BrowserLogin::cookiesForHosts(cookies, {host}), kept ? u"session=abc; theme=dark"_s : u"theme=dark"_s);
}

void TestKswBrowserLogin::loginInTheBrowserLetsTheCrawlIn()
{
    const QString program = Platform::browserProgram();
    if (program.isEmpty())
        QSKIP("no chromium on this machine (Debian package chromium)");
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/login",
              "<title>Log in</title><form action=\"/session\" method=\"get\"><input id=\"user\" name=\"user\">"
              "<input id=\"pass\" name=\"pass\" type=\"password\"><button id=\"go\">Log in</button></form>");
    // The form is sent with GET, so the fields stand in the address in the order of the page. The
    // button has no name and adds nothing. Other values would ask for another address and get no
    // cookie.
    site.route("/session?user=alice&pass=secret",
               SiteResponse::redirect("/members/", 302).header("Set-Cookie", "session=abc123; Path=/; HttpOnly"));
    site.route("/members/", SiteResponse::html(linksPage({"/members/a"})).behindLogin("cookie", "session=abc123"));
    site.route("/members/a", SiteResponse::html("<title>A</title>").behindLogin("cookie", "session=abc123"));

    BrowserLogin login(program, QUrl(site.url(u"/login"_s)), {u"127.0.0.1"_s}, false);
    QString page;
    QString cookies;
    // An empty failure means success, so the variable starts with a text that tells "not yet" from
    // "done".
    QString failure = u"not finished"_s;
    // Both signals are connected before start, so neither can be missed.
    connect(&login, &BrowserLogin::pageOpened, this, [&](const QString& targetId) { page = targetId; });
    connect(&login, &BrowserLogin::finished, this, [&](const QString& kept, const QString& why) {
        cookies = kept;
        failure = why;
    });
    QString startFailure;
    QVERIFY2(login.start(&startFailure), qPrintable(startFailure));
    QTRY_VERIFY_WITH_TIMEOUT(!page.isEmpty(), 30'000);

    // The user fills in the form and sends it.
    QString session;
    // With flatten, commands for the tab go over this same connection and are told apart by the
    // session id that comes back here.
    login.connection()->send(
        u"Target.attachToTarget"_s, {{u"targetId"_s, page}, {u"flatten"_s, true}}, {},
        [&](const QJsonObject& result, const QString&) { session = result.value(u"sessionId"_s).toString(); });
    QTRY_VERIFY_WITH_TIMEOUT(!session.isEmpty(), 30'000);
    // The tab opens blank, then loads the login page.
    QString state;
    // The reply comes later, through the event loop, so a call returns what an earlier one learned
    // and the first returns an empty text. It is meant to be polled.
    const auto askState = [&] {
        login.connection()->send(
            u"Runtime.evaluate"_s,
            {{u"expression"_s, u"location.pathname + ' ' + document.readyState"_s}, {u"returnByValue"_s, true}},
            session, [&](const QJsonObject& result, const QString&) {
                state = result.value(u"result"_s).toObject().value(u"value"_s).toString();
            });
        return state;
    };
    // The path is needed as well as the state, because the blank tab is also "complete" and has no
    // form to fill in.
    QTRY_COMPARE_WITH_TIMEOUT(askState(), u"/login complete"_s, 30'000);
    login.connection()->send(u"Runtime.evaluate"_s,
                             {{u"expression"_s, u"document.getElementById('user').value = 'alice';"
                                                u" document.getElementById('pass').value = 'secret';"
                                                u" document.getElementById('go').click();"_s}},
                             session);
    // Asking for the members' page means that the browser has followed the redirect that set the
    // cookie.
    QTRY_VERIFY_WITH_TIMEOUT(site.count("/members/") >= 1, 30'000);
    // Logging in does not finish anything yet; closing the window does.
    QCOMPARE(failure, u"not finished"_s);

    // Then, having seen the members' page, closes the window; the session's cookie is what comes out.
    QTest::qWait(1000);
    // Sent without the session id, as closing a tab is a command to the browser and not to the
    // page.
    login.connection()->send(u"Target.closeTarget"_s, {{u"targetId"_s, page}});
    QTRY_VERIFY_WITH_TIMEOUT(failure != u"not finished", 30'000);
    QCOMPARE(failure, QString());
    // Just name and value, without Path or HttpOnly. HttpOnly hides the cookie from scripts in the
    // page, so it has to come from the browser itself.
    QCOMPARE(cookies, u"session=abc123"_s);

    // A crawl that sends it reaches the members' pages.
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/members/"_s);
    harness.writeProject();
    QFile access(harness.path(u"access.txt"_s));
    QVERIFY(access.open(QIODevice::WriteOnly));
    access.write("cookie = " + cookies.toUtf8() + '\n');
    // Closed before the run, so that the engine finds the whole text on disk.
    access.close();
    // The engine refuses an access file that others than its owner may read.
    QVERIFY(access.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    const EngineHarness::Result result = harness.run({u"--access-file="_s + access.fileName()});
    QVERIFY2(result.exitCode == 0, result.errors.constData());
    // The link to this page stands only on /members/, so the row also proves that the cookie
    // opened that page first.
    QCOMPARE(harness.linkRow(site.url(u"/members/a"_s)).value(2), u"200"_s);
}

void TestKswBrowserLogin::sessionThatEndsIsReported()
{
    SiteServer site;
    QVERIFY(site.listen());
    // Open to all here: the end of the session is played by the redirects below and not by a
    // cookie check.
    site.page("/members/", linksPage({"/members/a", "/members/b", "/members/c"}));
    site.page("/members/a", "<title>A</title>");
    // The session ends before b and c are asked for: the site sends them to its login page.
    site.route("/members/b", SiteResponse::redirect("/login?next=/members/b", 302));
    // The address carries a query that the configured login page lacks, so the two have to be
    // matched without it.
    site.route("/members/c", SiteResponse::redirect("/login?next=/members/c", 302));
    site.page("/login", "<title>Log in</title><form action=\"/session\"><input name=\"user\"></form>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/members/"_s);
    harness.writeProject();
    // Written beside the project under the project's name, and removed again for the second run.
    QFile settings(harness.path(harness.settings.ProjectName + u".settings"_s));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("access-login = " + site.url(u"/login"_s).toUtf8() + '\n');
    settings.close();

    const EngineHarness::Result result = harness.run();
    QVERIFY2(result.exitCode == 0, result.errors.constData());
    const QString log = harness.logText();
    // Two pages were sent to the login page, yet the warning comes once; the report counts the
    // other as "1 more".
    QCOMPARE(log.count(u"Warning: the login session seems to have ended"_s), 1);
    const QString page = harness.report(u"default.htm"_s);
    QVERIFY(page.contains(u"id=\"session-ended\""_s));
    QVERIFY2(page.contains(u"and 1 more pages did after it"_s), qPrintable(page));

    // Without a login page named, a redirect is only a redirect.
    QVERIFY(settings.remove());
    // The same site and project again, so the missing setting is the only difference between the
    // two runs.
    QCOMPARE(harness.run().exitCode, 0);
    QVERIFY(!harness.logText().contains(u"login session"_s));
    QVERIFY(!harness.report(u"default.htm"_s).contains(u"session-ended"_s));
}

QTEST_GUILESS_MAIN(TestKswBrowserLogin)
#include "tst_kswbrowserlogin.moc"
