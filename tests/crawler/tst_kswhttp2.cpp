// HTTPS as the engine speaks it to a real server (nginx, with a certificate authority made for the
// test): HTTP/2 where the server offers it, with every request a stream of one connection, and
// HTTP/1.1 where it does not.
#include "EngineHarness.h"
#include "SiteServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Listening without a port number makes the system pick one. The probe closes on return, which
// leaves the port for nginx to bind; 0 means that none was given.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

// True only if the file opened and took every byte. The destructor closes it, so the content is on
// disk before the caller starts a program that reads it.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// One nginx runs for the whole class and has two servers over the same files, one offering HTTP/2
// and one HTTP/1.1 only. initTestCase() writes the site, a self-signed certificate and the
// configuration into m_folder and waits until nginx answers. The tests then run the engine with
// that certificate as its authority and read the engine's reports or nginx's access logs.
class TestKswHttp2 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void protocolAsTheServerOffers_data();
    void protocolAsTheServerOffers();
    // Must stay behind protocolAsTheServerOffers(): this test uses the HTTP/1.1 server too, and
    // its requests go into the same h1.log whose lines the other one counts. Qt Test runs the
    // slots in the order they are declared.
    void mixedContentOnSecurePages();

private:
    // Declared before m_nginx and so destroyed after it: the folder outlives the process that
    // keeps its logs and pid file there.
    QTemporaryDir m_folder;
    QProcess m_nginx;
    // Both ports are 0 until initTestCase() has found free ones.
    quint16 m_h2Port = 0;
    quint16 m_h1Port = 0;
};

void TestKswHttp2::initTestCase()
{
    // When folders are given, only those are searched and PATH is not used. /usr/sbin is named
    // because it is often missing from an ordinary user's PATH.
    const QString nginx = QStandardPaths::findExecutable(u"nginx"_s, {u"/usr/sbin"_s, u"/usr/bin"_s});
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
    // A skip in initTestCase() skips every test of the class.
    if (nginx.isEmpty() || openssl.isEmpty())
        QSKIP("nginx and openssl are needed (scripts/test.sh installs them)");
    QVERIFY(m_folder.isValid());
    // nginx started by root serves files as an unprivileged user, which must be able to read them.
    QVERIFY(QFile::setPermissions(m_folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                       QFile::ExeOther));
    const QDir dir(m_folder.path());
    QVERIFY(dir.mkpath(u"site"_s));
    // gone.html is linked but never written, so nginx answers 404 and the engine has one broken
    // link to report.
    QVERIFY(writeFile(dir.filePath(u"site/index.html"_s),
                      "<title>Home</title><a href=\"a.html\">a</a><a href=\"b.html\">b</a>"
                      "<a href=\"c.html\">c</a><a href=\"gone.html\">gone</a>"));
    for (const char* page : {"a", "b", "c"})
        QVERIFY(writeFile(dir.filePath(u"site/"_s + QLatin1StringView(page) + u".html"),
                          QByteArray("<title>") + page + "</title><a href=\"index.html\">home</a>"));
    // The certificate signs itself, so the same file can serve as the authority. -nodes leaves the
    // key without a passphrase, which nginx would otherwise ask for at its start. The
    // subjectAltName is needed because the tests connect to an IP address, which is checked
    // against that entry.
    QCOMPARE(QProcess::execute(openssl,
                               {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s,
                                dir.filePath(u"key.pem"_s), u"-out"_s, dir.filePath(u"cert.pem"_s), u"-days"_s, u"1"_s,
                                u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s}),
             0);
    m_h2Port = freePort();
    m_h1Port = freePort();
    // The first probe has closed before the second one opens, so the system could hand out the
    // same port twice.
    QVERIFY(m_h2Port && m_h1Port && m_h2Port != m_h1Port);
    const QByteArray root = dir.path().toUtf8();
    const auto server = [&root](quint16 port, const char* http2, const char* log) -> QByteArray {
        return "server { listen 127.0.0.1:" + QByteArray::number(port) + " ssl" + http2 + "; ssl_certificate " + root +
               "/cert.pem; ssl_certificate_key " + root + "/key.pem; root " + root + "/site; access_log " + root + '/' +
               log + " proto; }\n";
    };
    // "daemon off" keeps nginx as the direct child, so that terminate() reaches it. The temporary
    // paths are moved into the test's folder because the built-in ones may not be writable for
    // this user. The log format puts the protocol first and the connection's number fourth, and
    // the test reads them by these positions.
    QVERIFY(writeFile(dir.filePath(u"nginx.conf"_s),
                      "worker_processes 1;\ndaemon off;\npid " + root + "/nginx.pid;\nerror_log " + root +
                          "/error.log;\nevents { worker_connections 64; }\nhttp {\n"
                          "client_body_temp_path " +
                          root + "; proxy_temp_path " + root + "; fastcgi_temp_path " + root + "; uwsgi_temp_path " +
                          root + "; scgi_temp_path " + root +
                          ";\n"
                          "log_format proto '$server_protocol $request_uri $status $connection';\n" +
                          server(m_h2Port, " http2", "h2.log") + server(m_h1Port, "", "h1.log") + "}\n"));
    m_nginx.start(nginx, {u"-c"_s, dir.filePath(u"nginx.conf"_s), u"-p"_s, dir.path()});
    QVERIFY(m_nginx.waitForStarted());
    // A started process is not yet a listening one, so a connection is tried until one succeeds.
    // It sends no request and therefore adds no line to h1.log that would upset the count.
    const auto listening = [this] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_h1Port);
        return probe.waitForConnected(100);
    };
    // The probe is repeated for up to ten seconds.
    QTRY_VERIFY2_WITH_TIMEOUT(listening(), qPrintable(QString::fromUtf8(m_nginx.readAllStandardError())), 10'000);
}

void TestKswHttp2::cleanupTestCase()
{
    // Also runs after a skip, when nginx was never started; both calls then return at once.
    m_nginx.terminate();
    m_nginx.waitForFinished(5000);
}

void TestKswHttp2::protocolAsTheServerOffers_data()
{
    // "http2" picks the server and "protocol" is the text nginx writes for it in the first field
    // of its log.
    QTest::addColumn<bool>("http2");
    QTest::addColumn<QByteArray>("protocol");
    QTest::newRow("HTTP/2 offered") << true << QByteArray("HTTP/2.0");
    QTest::newRow("HTTP/1.1 only") << false << QByteArray("HTTP/1.1");
}

void TestKswHttp2::protocolAsTheServerOffers()
{
    QFETCH(bool, http2);
    QFETCH(QByteArray, protocol);
    const QString base = u"https://127.0.0.1:"_s + QString::number(http2 ? m_h2Port : m_h1Port);
    EngineHarness harness;
    harness.settings.StartURL = base + u"/index.html";
    harness.writeProject();
    // Without this option the engine would have no reason to accept a certificate that signs
    // itself.
    const EngineHarness::Result result = harness.run({u"--ca-certificate="_s + m_folder.filePath(u"cert.pem"_s)});
    QVERIFY2(result.exitCode == 0, qPrintable(harness.logText()));
    // value(3) is the fourth column of the link's row. It gives an empty string when the row is
    // missing, so a link that was never reported fails the comparison.
    for (const char* page : {"/a.html", "/b.html", "/c.html"})
        QCOMPARE(harness.linkRow(base + QLatin1StringView(page)).value(3), u"ok"_s);
    QCOMPARE(harness.linkRow(base + u"/gone.html"_s).value(3), u"broken"_s);

    // nginx writes its log as each request ends; the engine has ended, so every line is there.
    QFile log(m_folder.filePath(http2 ? u"h2.log"_s : u"h1.log"_s));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QSet<QByteArray> connections;
    int requests = 0;
    for (const QByteArray& line : log.readAll().split('\n')) {
        // The log ends in a line break, so the split leaves an empty last piece that is not a
        // request.
        if (line.isEmpty())
            continue;
        // A line such as "HTTP/2.0 /a.html 200 5" gives the protocol as field 0 and connection 5
        // as field 3.
        const QList<QByteArray> fields = line.split(' ');
        QCOMPARE(fields.value(0), protocol);
        connections.insert(fields.value(3));
        ++requests;
    }
    // robots.txt, /sitemap.xml (there is none), two addresses that cannot exist, the start page, three
    // pages and the missing one.
    QCOMPARE(requests, 9);
    // For HTTP/1.1 the number of connections is left open, since the engine may use one or
    // several.
    if (http2)
        QCOMPARE(connections.size(), 1); // every request a stream of the one connection
}

// What a secure page loads over plain http: scripts, style sheets, frames and forms are blocked by
// browsers (active), images and video shown with a warning (passive); a link to follow is no such thing.
void TestKswHttp2::mixedContentOnSecurePages()
{
    // A second server, without TLS, gives the page real http addresses to load from.
    SiteServer plain;
    QVERIFY(plain.listen());
    const QByteArray http = plain.url().toUtf8();
    QVERIFY(QDir(m_folder.path()).mkpath(u"site/mixed"_s));
    // One element for each kind of load, all over http except secure.png: its relative address
    // takes the page's https and must not be reported.
    QVERIFY(writeFile(m_folder.filePath(u"site/mixed/index.html"_s),
                      "<title>Mixed</title><script src=\"" + http +
                          "/app.js\"></script>"
                          "<link rel=\"stylesheet\" href=\"" +
                          http +
                          "/style.css\">"
                          "<img src=\"" +
                          http + "/logo.png\" alt=\"logo\"><iframe src=\"" + http +
                          "/frame.html\"></iframe>"
                          "<video src=\"" +
                          http + "/clip.mp4\"></video><form action=\"" + http +
                          "/send\"></form>"
                          "<a href=\"" +
                          http + "/page.html\">a page</a><img src=\"secure.png\" alt=\"\">"));
    const QString base = u"https://127.0.0.1:"_s + QString::number(m_h1Port) + u"/mixed/";
    EngineHarness harness;
    harness.settings.StartURL = base + u"index.html";
    harness.settings.BaseURL = base;
    harness.writeProject();
    const EngineHarness::Result result = harness.run({u"--ca-certificate="_s + m_folder.filePath(u"cert.pem"_s)});
    QVERIFY2(result.exitCode == 0, qPrintable(harness.logText()));

    const QJsonObject json = QJsonDocument::fromJson(harness.report(u"links.json"_s).toUtf8()).object();
    QMap<QString, QString> mixed; // target: the link's mixed field
    for (const QJsonValue& link : json.value(u"links"_s).toArray())
        mixed.insert(link[u"target"_s].toString().section(u'/', -1), link[u"mixed"_s].toString(u"-"_s));
    // The whole map is compared, so the form's target must not be among the links; "send" turns up
    // only in the findings below.
    const QMap<QString, QString> expected = {{u"app.js"_s, u"active"_s},     {u"style.css"_s, u"active"_s},
                                             {u"frame.html"_s, u"active"_s}, {u"logo.png"_s, u"passive"_s},
                                             {u"clip.mp4"_s, u"passive"_s},  {u"page.html"_s, u"-"_s},
                                             {u"secure.png"_s, u"-"_s}};
    QCOMPARE(mixed, expected);
    QStringList findings;
    // "related" holds the address that was loaded, again cut to its last part, which gives entries
    // such as "active mixed content app.js".
    for (const QJsonValue& finding : json.value(u"findings"_s).toArray())
        findings << finding[u"finding"_s].toString() + u' ' + finding[u"related"_s].toString().section(u'/', -1);
    // The order of the findings is not part of the test. The list is compared whole, so a finding
    // of any other kind would fail it.
    findings.sort();
    QCOMPARE(findings, (QStringList{u"active mixed content app.js"_s, u"active mixed content frame.html"_s,
                                    u"active mixed content send"_s, u"active mixed content style.css"_s,
                                    u"passive mixed content clip.mp4"_s, u"passive mixed content logo.png"_s}));
    // The four active ones are app.js, frame.html, send and style.css; the two passive ones are
    // clip.mp4 and logo.png.
    QVERIFY2(harness.logText().contains(u"active mixed content: 4, passive mixed content: 2"_s),
             qPrintable(harness.logText()));
}

QTEST_GUILESS_MAIN(TestKswHttp2)
#include "tst_kswhttp2.moc"
