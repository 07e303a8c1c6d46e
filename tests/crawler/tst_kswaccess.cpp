// A site behind a login, crawled with the access the command line names: Basic authentication, a
// session cookie and a request header each open their own area, which stays closed without them;
// a second server, linked and redirected to, sees none of them, nor does any file the run leaves.
#include "EngineHarness.h"
#include "SiteServer.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test starts local servers, writes a project, runs the engine on it and then judges the run
// from outside: by its exit code, its log, the requests the servers recorded and the files it
// left. The first test gives the same three secrets in different ways, or not at all, and the
// second gives access files that must be refused. Both end by searching the work folder for the
// secrets, so whatever holds them on purpose has to lie elsewhere.
class TestKswAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loginAreasOpenOnlyWithTheirAccess_data();
    void loginAreasOpenOnlyWithTheirAccess();
    void accessThatCannotBeUsedStopsTheRun_data();
    void accessThatCannotBeUsedStopsTheRun();
};

namespace {

// The leak search looks for these three as plain bytes, so they must be texts that would not turn
// up in a report or log by chance.
const QByteArray Password = "pa55-w0rd";
const QByteArray Session = "s3ss10n-id";
const QByteArray Token = "t0ken-value";

// Writes text to path, readable by its owner alone unless mode says otherwise.
bool writeSecretFile(const QString& path, const QByteArray& text,
                     QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner)
{
    QFile file(path);
    // The steps run left to right and stop at the first failure. Comparing the size catches a
    // short write, and mode is applied last.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.setPermissions(mode);
}

// Every file under folder whose bytes hold one of the secrets.
QStringList filesWithSecrets(const QString& folder)
{
    QStringList holding;
    // Hidden has to be asked for, or files whose names start with a dot would be passed over.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) {
            // A file that cannot be opened counts as a find, so an empty result means that every
            // file was really searched.
            holding << file.fileName() + u" (unreadable)"_s;
            continue;
        }
        const QByteArray bytes = file.readAll();
        // Basic authentication sends user and password in base64, where the plain password no
        // longer shows, so that form is searched for too. The user name must match the one the
        // tests give.
        if (bytes.contains(Password) || bytes.contains(Session) || bytes.contains(Token) ||
            bytes.contains(QByteArray("alice:" + Password).toBase64()))
            holding << file.fileName();
    }
    return holding;
}

} // namespace

void TestKswAccess::loginAreasOpenOnlyWithTheirAccess_data()
{
    QTest::addColumn<QString>("given"); // how the access is given: "options", "standard input" or "none"
    QTest::newRow("by the options") << u"options"_s;
    QTest::newRow("on standard input, as Kestrow gives it") << u"standard input"_s;
    QTest::newRow("without") << u"none"_s;
}

void TestKswAccess::loginAreasOpenOnlyWithTheirAccess()
{
    QFETCH(QString, given);
    const bool withAccess = given != u"none";
    SiteServer site;
    QVERIFY(site.listen());
    SiteServer other; // the same address, another port: another server
    QVERIFY(other.listen());
    other.page("/landing", "<title>Landing</title>");
    other.page("/linked", "<title>Linked</title>");
    // The other server is reached in two ways: /linked directly, and /landing through the redirect
    // at /go.
    site.page("/", linksPage({"/basic/", "/cookie/", "/header/", "/go", other.url(u"/linked"_s).toLatin1()}));
    site.route("/basic/", SiteResponse::html("<title>Basic</title>")
                              .behindLogin("authorization", "Basic " + QByteArray("alice:" + Password).toBase64()));
    site.route("/cookie/", SiteResponse::html("<title>Cookie</title>").behindLogin("cookie", "session=" + Session));
    site.route("/header/", SiteResponse::html("<title>Header</title>").behindLogin("x-token", Token));
    site.route("/go", SiteResponse::redirect(other.url(u"/landing"_s).toLatin1()));

    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.CheckSiteExternalLinks = true;
    harness.writeProject();
    // The leak search covers the whole work folder and would report these two input files if they
    // lay in it.
    QTemporaryDir secrets; // outside the work folder, as a user keeps them
    const QString accessFile = secrets.filePath(u"access"_s);
    const QString cookiesFile = secrets.filePath(u"cookies.txt"_s);
    // In this row each secret takes its own way in: the password by this file, the session by the
    // cookies file, the token by an option.
    QVERIFY(writeSecretFile(accessFile, "# the members' area\nuser = alice\npassword = " + Password + "\n"));
    // The fields are separated by tabs, with the cookie's name and value last. The 0 before them
    // is the expiry time, which marks a session cookie.
    QVERIFY(writeSecretFile(cookiesFile,
                            "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\t" + Session + "\n"));
    EngineHarness::Result result;
    if (given == u"standard input") {
        const std::unique_ptr<QProcess> engine = harness.start({u"--access-from-stdin"_s});
        // All three secrets go in as one text, in the same "key = value" form as the access file,
        // and none of them is on the command line.
        engine->write("user = alice\npassword = " + Password + "\ncookie = session=" + Session +
                      "\nheader = X-Token: " + Token + '\n');
        // Ends the engine's input. A reader that waits for the end of the text would otherwise
        // never get past it.
        engine->closeWriteChannel();
        result = EngineHarness::waitFor(*engine);
    } else if (withAccess) {
        result = harness.run({u"--access-file="_s + accessFile, u"--cookies="_s + cookiesFile,
                              u"--header=X-Token: "_s + QString::fromLatin1(Token)});
    } else {
        result = harness.run();
    }
    QVERIFY2(result.exitCode == 0, result.errors.constData());
    // Areas that stay closed are a finding of the crawl and not a failure of it, so the exit code
    // is 0 in every row and only the state in the link rows differs.
    const QString expected = withAccess ? u"ok"_s : u"broken"_s;
    for (const QString& area : {u"/basic/"_s, u"/cookie/"_s, u"/header/"_s}) {
        const QStringList row = harness.linkRow(site.url(area));
        // Checked first because at(3) needs a row of at least four fields.
        QVERIFY2(row.size() > 3, qPrintable(area));
        QVERIFY2(row.at(3) == expected, qPrintable(row.join(u',')));
    }
    const QString log = harness.logText();
    QCOMPARE(log.contains(u"Access: "_s), withAccess);

    // The second server was asked (by link, by redirect, for its robots.txt) and given nothing.
    QVERIFY(other.count("/landing") > 0 && other.count("/linked") > 0 && other.count("/robots.txt") > 0);
    // The counts above come first because this loop would also pass if the other server had never
    // been asked.
    for (const SiteRequest& request : other.requests()) {
        for (const QByteArray header : {"authorization", "cookie", "x-token"})
            QVERIFY2(!request.headers.contains(header), QByteArray(request.target + ' ' + header).constData());
    }
    QVERIFY2(filesWithSecrets(harness.folder()).isEmpty(), qPrintable(filesWithSecrets(harness.folder()).join(u'\n')));
}

void TestKswAccess::accessThatCannotBeUsedStopsTheRun_data()
{
    QTest::addColumn<QByteArray>("accessText");
    QTest::addColumn<bool>("othersMayRead");
    QTest::addColumn<QString>("reason");
    // The text itself is in order, so the file's permissions are the one thing left to refuse.
    QTest::newRow("others may read it") << QByteArray("user = a\npassword = " + Password) << true
                                        << u"the access file is refused: others than its owner may read or write it"_s;
    QTest::newRow("unknown key") << QByteArray("\nusr = a\n") << false
                                 << u"line 2: there is no key \"usr\" (user, password, auth, header, cookie)"_s;
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the 2
    // would become part of the escape.
    QTest::newRow("header with a control character")
        << QByteArray("header = X-A: 1\x0b"
                      "2\n")
        << false << u"line 1: a header's value cannot hold a line break or another control character"_s;
    // The reason names no line, since what is wrong is a line that is not there.
    QTest::newRow("password without a user")
        << QByteArray("password = " + Password) << false << u"a password is given without a user"_s;
    QTest::newRow("prefix that is no address") << QByteArray("[ftp://files.example/]\nuser = a\n") << false
                                               << u"line 1: [...] names the http or https address"_s;
}

void TestKswAccess::accessThatCannotBeUsedStopsTheRun()
{
    QFETCH(QByteArray, accessText);
    QFETCH(bool, othersMayRead);
    QFETCH(QString, reason);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<title>Home</title>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    QTemporaryDir secrets;
    const QString accessFile = secrets.filePath(u"access"_s);
    QVERIFY(writeSecretFile(accessFile, accessText,
                            othersMayRead ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                          : QFile::ReadOwner | QFile::WriteOwner));

    const EngineHarness::Result result = harness.run({u"--access-file="_s + accessFile});
    // A refused access file ends the run with 1, unlike closed areas, which leave it at 0.
    QCOMPARE(result.exitCode, 1);
    const QString log = harness.logText();
    QVERIFY2(log.contains(reason), qPrintable(log));
    // No request at all, not even for robots.txt, so the access is judged before the crawl begins.
    QVERIFY(site.requests().isEmpty());
    // This matters in the rows whose file holds the password: the log has to give the reason
    // without quoting it.
    QVERIFY2(filesWithSecrets(harness.folder()).isEmpty(), qPrintable(filesWithSecrets(harness.folder()).join(u'\n')));
}

QTEST_GUILESS_MAIN(TestKswAccess)
#include "tst_kswaccess.moc"
