// Pages built by script, read again once headless Chromium has run them: the links they make are
// crawled and marked as found after rendering, the browser keeps to the crawl's rules (robots.txt, the
// ignore pattern, the access only for its own server), a hostile page is ended within its bounds and
// reported while the crawl goes on, and a run that asks for rendering without a browser says so at once.
#include "EngineHarness.h"
#include "SiteServer.h"

#include "platform/Platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

SiteResponse typed(const QByteArray& body, const QByteArray& type)
{
    SiteResponse response;
    response.body = body;
    response.headers.append({"Content-Type", type});
    return response;
}

// The shell of an application: nothing to read but a script.
QByteArray shell(const QByteArray& script, const QByteArray& more = {})
{
    return "<!doctype html><title>App</title><div id=\"root\"></div>" + more +
           "<noscript>You need to enable JavaScript to run this app.</noscript><script>" + script + "</script>";
}

// links.json's links, each as "<source path> <target path>" with its object.
QHash<QString, QJsonObject> linksByPaths(const QString& json)
{
    QHash<QString, QJsonObject> links;
    const QJsonArray rows = QJsonDocument::fromJson(json.toUtf8()).object().value(u"links"_s).toArray();
    for (const QJsonValue& row : rows) {
        const QJsonObject link = row.toObject();
        links.insert(QUrl(link.value(u"source"_s).toString()).path() + u' ' +
                         QUrl(link.value(u"target"_s).toString()).path(),
                     link);
    }
    return links;
}

} // namespace

class TestKswRender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void linksBuiltByScriptAreCrawled();
    void hostilePagesAreEndedAndReported();
    void missingBrowserIsSaidAtOnce();

private:
    bool m_haveBrowser = false;
};

void TestKswRender::initTestCase()
{
    m_haveBrowser = !Platform::browserProgram().isEmpty();
}

void TestKswRender::linksBuiltByScriptAreCrawled()
{
    if (!m_haveBrowser)
        QSKIP("no chromium on this machine (Debian package chromium)");
    SiteServer site;
    QVERIFY(site.listen());
    SiteServer other;
    QVERIFY(other.listen());
    site.route("/robots.txt", typed("User-agent: *\nDisallow: /private/\n", "text/plain"));
    site.page("/", linksPage({"/app#made-by-script", "/static"}));
    site.page("/static", "<title>Static</title><p>Written whole.</p>");
    site.page("/app", "<!doctype html><title>App</title><div id=\"root\"></div>"
                      "<noscript>You need to enable JavaScript to run this app.</noscript>"
                      "<script src=\"/app.js\"></script>");
    site.route("/app.js", typed("const root = document.getElementById('root');\n"
                                "root.insertAdjacentHTML('beforeend', '<h2 id=\"made-by-script\">Made</h2>');\n"
                                "for (const to of ['/route/a', '/route/b']) {\n"
                                "  const a = document.createElement('a'); a.href = to; a.textContent = to;\n"
                                "  root.appendChild(a);\n"
                                "}\n"
                                "fetch('/links.json').then(r => r.json()).then(list => {\n"
                                "  for (const to of list) {\n"
                                "    const a = document.createElement('a'); a.href = to; a.textContent = 'from data';\n"
                                "    root.appendChild(a);\n"
                                "  }\n"
                                "});\n"
                                "root.insertAdjacentHTML('beforeend', '<template><a href=\"/in-template\">never "
                                "shown</a></template>');\n"
                                "fetch('/private/data.json').catch(() => {});\n"
                                "fetch('/ignored/data.json').catch(() => {});\n"
                                "fetch('" +
                                    other.url(u"/other.json"_s).toLatin1() + "').catch(() => {});\n",
                                "text/javascript"));
    site.route("/links.json", typed(R"(["/route/c", "/missing"])", "application/json"));
    for (const QByteArray route : {"/route/a", "/route/b", "/route/c"})
        site.page(route, "<title>Route</title><p>A route of the application.</p>");
    other.route("/other.json", typed("[]", "application/json"));
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.IgnoreURLsString = u"ignored/"_s;
    harness.writeProject();

    const EngineHarness::Result result =
        harness.run({u"--render-javascript=auto"_s, u"--header=X-Token: secret"_s}, 120'000);
    QVERIFY2(result.exitCode == 0, result.errors.constData());
    const QString log = harness.logText();
    // Only the shell was rendered: the pages written whole cost nothing.
    QVERIFY2(log.contains(u"Rendered with JavaScript: 1 pages, 0 not rendered, 4 links found only after rendering"_s),
             qPrintable(log));
    for (const QByteArray route : {"/route/a", "/route/b", "/route/c"})
        QVERIFY2(site.count(route, "GET") >= 1, route.constData());

    const QHash<QString, QJsonObject> links = linksByPaths(harness.report(u"links.json"_s));
    QVERIFY(links.contains(u"/app /missing"_s));
    QCOMPARE(links.value(u"/app /missing"_s).value(u"category"_s).toString(), u"broken"_s);
    QCOMPARE(links.value(u"/app /missing"_s).value(u"rendered"_s), QJsonValue(true));
    QCOMPARE(links.value(u"/app /route/a"_s).value(u"rendered"_s), QJsonValue(true));
    QCOMPARE(links.value(u"/app /app.js"_s).value(u"rendered"_s), QJsonValue(false)); // in the page as sent
    QCOMPARE(links.value(u"/ /static"_s).value(u"rendered"_s), QJsonValue(false));
    // An anchor a script made is there for a link's #fragment.
    QCOMPARE(links.value(u"/ /app"_s).value(u"category"_s).toString(), u"ok"_s);
    QVERIFY(harness.report(u"default.htm"_s).contains(u"(found after rendering)"_s));

    // The browser kept to the crawl's rules, and the access went to the site's own server only.
    QCOMPARE(site.count("/in-template"), 0); // a template no script stamped out is no link
    QCOMPARE(site.count("/private/data.json"), 0);
    QCOMPARE(site.count("/ignored/data.json"), 0);
    bool scriptHadToken = false;
    for (const SiteRequest& request : site.requests()) {
        if (request.target == "/app.js")
            scriptHadToken = request.headers.value("x-token") == "secret";
    }
    QVERIFY(scriptHadToken);
    QCOMPARE(other.count("/other.json"), 1);
    QVERIFY(!other.requests().first().headers.contains("x-token"));

    // Every page, one at a time: each after the first is loaded in the tab the one before was rendered in.
    QCOMPARE(harness.run({u"--render-javascript=always"_s, u"--render-pages=1"_s}, 120'000).exitCode, 0);
    QVERIFY2(harness.logText().contains(
                 u"Rendered with JavaScript: 6 pages, 0 not rendered, 4 links found only after rendering"_s),
             qPrintable(harness.logText()));

    // Without rendering, the crawl is today's: the routes stay unknown.
    const int before = site.count("/route/a");
    QCOMPARE(harness.run({u"--render-javascript=never"_s}).exitCode, 0);
    QCOMPARE(site.count("/route/a"), before);
    QCOMPARE(linksByPaths(harness.report(u"links.json"_s)).value(u"/ /app"_s).value(u"category"_s).toString(),
             u"missing anchor"_s);
    QVERIFY(!harness.logText().contains(u"Rendered with JavaScript"_s));
}

void TestKswRender::hostilePagesAreEndedAndReported()
{
    if (!m_haveBrowser)
        QSKIP("no chromium on this machine (Debian package chromium)");
    SiteServer site;
    QVERIFY(site.listen());
    const QList<QPair<QByteArray, QByteArray>> pages = {
        {"/loop", shell("for (;;) {}")},
        {"/allocate", shell("const kept = []; for (;;) kept.push(new Array(1e6).fill(kept.length));")},
        {"/popup", shell("window.open('/route');", "<a href=\"/after-popup\">on</a>")},
        {"/away", shell("setTimeout(() => { top.location = '/elsewhere'; }, 50);")},
        {"/busy", shell("setInterval(() => fetch('/tick?' + Math.random()).catch(() => {}), 100);")},
        {"/ask", shell("Notification.requestPermission();")},
    };
    QList<QByteArray> targets;
    for (const auto& [path, html] : pages) {
        site.page(path, html);
        targets << path;
    }
    site.page("/", linksPage(targets));
    site.page("/after-popup", "<title>On</title>");
    site.route("/tick", typed("{}", "application/json"));
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();

    const EngineHarness::Result result = harness.run({u"--render-javascript=auto"_s, u"--render-pages=8"_s}, 120'000);
    QVERIFY2(result.exitCode == 0, result.errors.constData());
    const QString log = harness.logText();
    const QList<QPair<QString, QString>> expected = {
        {u"/loop"_s, u"it did not finish loading within 15 s"_s},
        {u"/allocate"_s, u"crashed|memory bound"_s},
        {u"/popup"_s, u"it opened a window"_s},
        {u"/away"_s, u"it navigated away to \\S+/elsewhere"_s},
        {u"/busy"_s, u"it did not go quiet within 15 s"_s},
        {u"/ask"_s, u"it asked for permission to use notifications"_s},
    };
    // On a machine short of time (the loop and the allocation each take a core) any page may reach its
    // time limit first; a page that was not caught would be rendered instead.
    for (const auto& [path, why] : expected) {
        const QRegularExpression line(u"Not rendered: "_s + QRegularExpression::escape(site.url(path)) + u": .*(" +
                                      why + u"|within 15 s)");
        QVERIFY2(line.match(log).hasMatch(), qPrintable(path + u" in\n"_s + log));
    }
    QVERIFY2(log.contains(u"Rendered with JavaScript: 0 pages, 6 not rendered"_s), qPrintable(log));
    // The report lists them, with why.
    const QString report = harness.report(u"default.htm"_s);
    const qsizetype section = report.indexOf(u"<h2 id=\"not-rendered\">"_s);
    QVERIFY(section > 0);
    const QString notRendered = report.mid(section, report.indexOf(u"<h2"_s, section + 1) - section);
    QCOMPARE(notRendered.count(u"<tr><td"_s), 6);
    QVERIFY(notRendered.contains(u"it opened a window"_s) || notRendered.contains(u"within 15 s"_s));
    // The links of a page as sent stand when it could not be rendered.
    QCOMPARE(site.count("/after-popup", "GET"), 1);
    QCOMPARE(site.count("/elsewhere"), 0);
    // The browser was held to its memory bound (checked four times a second, so some way past it at most).
    const QRegularExpressionMatch peak = QRegularExpression(u"the browser's peak memory (\\d+) MB"_s).match(log);
    QVERIFY(peak.hasMatch());
    QVERIFY2(peak.captured(1).toInt() < 2048, qPrintable(peak.captured(0)));
}

void TestKswRender::missingBrowserIsSaidAtOnce()
{
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<title>Home</title>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    qputenv("KESTROW_CHROMIUM", harness.path(u"no-such-browser"_s).toUtf8());
    const EngineHarness::Result result = harness.run({u"--render-javascript=always"_s});
    qunsetenv("KESTROW_CHROMIUM");
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.errors.contains("needs the Chromium browser, which was not found: install the chromium package "
                                    "(sudo apt install chromium)"),
             result.errors.constData());
    QCOMPARE(site.requests().size(), 0);
}

QTEST_GUILESS_MAIN(TestKswRender)
#include "tst_kswrender.moc"
