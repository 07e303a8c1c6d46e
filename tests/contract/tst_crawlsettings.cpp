// A project's crawl settings file: what is written reads back the same, every setting and value that
// is not allowed is refused with its line and the reason, and a project's files are saved together or
// not at all.
#include "contract/CrawlSettings.h"
#include "contract/EngineContract.h"
#include "settings/CrawlSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using EngineContract::CrawlSetting;
using EngineContract::CrawlSettings;

// Qt Test runs the private slots in the order declared, and the one ending in _data supplies the
// rows for the slot it is named after. The slots share no state: each builds its own settings, and
// the one that needs files makes its own folder.
class TestCrawlSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsBackWhatIsWritten();
    void refusesWhatIsNotASetting_data();
    void refusesWhatIsNotASetting();
    void savesTheProjectAndItsSettingsTogether();
};

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison proves
// something only against bytes that are not empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The defaults are filled in first, so that the name and the address set after them stand.
ProjectSettings project(const QString& name)
{
    ProjectSettings settings;
    resetToDefaults(settings, productIdentity());
    settings.ProjectName = name;
    settings.StartURL = u"http://example.test/"_s;
    return settings;
}

} // namespace

void TestCrawlSettings::readsBackWhatIsWritten()
{
    // Every setting at its least, at its most and at its default: only values that differ are written,
    // and the text reads back to the same settings.
    for (const auto pick : {&EngineContract::CrawlSettingRow::minimum, &EngineContract::CrawlSettingRow::maximum,
                            &EngineContract::CrawlSettingRow::defaultValue}) {
        // Fresh settings in each pass, so nothing is left over from the pass before.
        CrawlSettings settings;
        int differing = 0;
        for (const EngineContract::CrawlSettingRow& row : EngineContract::crawlSettingRows()) {
            // pick points to a member of the row, so one loop body serves the least, the most and
            // the default value.
            settings.set(row.setting, row.*pick);
            differing += row.*pick != row.defaultValue ? 1 : 0;
        }
        const QByteArray text = EngineContract::crawlSettingsText(settings);
        // One line is written even when nothing differs, and one more for each setting that does:
        // three settings off their default make four lines.
        QCOMPARE(text.count('\n'), 1 + differing);
        const EngineContract::CrawlSettingsRead read = EngineContract::parseCrawlSettings(text);
        QVERIFY2(read.problem.isEmpty(), qPrintable(read.problem));
        QVERIFY(read.settings == settings);
        // Also checks that allDefault can say no: connections-per-host goes from 1 to 64 with 16
        // as its default, so it differs in both of the first two passes.
        QCOMPARE(settings.allDefault(), differing == 0);
    }
    // One text for all the freedom a hand-edited file has: a key in capitals, blanks around a line
    // or none around the equals sign, CR LF beside LF, a comment, an empty line, a capital in "No"
    // and no line break at the end.
    const EngineContract::CrawlSettingsRead read =
        EngineContract::parseCrawlSettings("  HOST-DELAY=250  \r\n# a comment\n\nfragment-check = No");
    QVERIFY2(read.problem.isEmpty(), qPrintable(read.problem));
    QCOMPARE(read.settings.value(CrawlSetting::HostDelay), 250);
    QCOMPARE(read.settings.value(CrawlSetting::FragmentCheck), 0);
    // A setting the text does not name keeps its default.
    QCOMPARE(read.settings.value(CrawlSetting::ConnectionsPerHost), 16);
    // The folder and the blank in the name stay; only the ending changes.
    QCOMPARE(EngineContract::crawlSettingsPathFor(u"work/My Site.ini"_s), u"work/My Site.settings"_s);

    // A login's settings: what is no secret in the clear, the secrets by their entry's name only.
    CrawlSettings withAccess;
    withAccess.access.prefix = u"https://staging.example/members/"_s;
    withAccess.access.user = u"alice"_s;
    withAccess.access.auth = u"digest"_s;
    // Two headers, so the same key has to be accepted more than once here, unlike timeout, which
    // is refused the second time.
    withAccess.access.headers = {u"X-Env: staging"_s, u"Accept-Language: en"_s};
    withAccess.access.secretsKey = u"0f3c9a7e-2b11-4d5e-9c3a-1e2f3a4b5c6d"_s;
    // The login address may carry a query, which the prefix may not.
    withAccess.access.loginUrl = u"https://staging.example/login?next=/members/"_s;
    // The login counts as a difference too, although no numbered setting was touched.
    QVERIFY(!withAccess.allDefault());
    const QByteArray text = EngineContract::crawlSettingsText(withAccess);
    QVERIFY(text.contains("access-user = alice\n") && text.contains("access-header = X-Env: staging\n"));
    const EngineContract::CrawlSettingsRead again = EngineContract::parseCrawlSettings(text);
    QVERIFY2(again.problem.isEmpty(), qPrintable(again.problem));
    QVERIFY(again.settings == withAccess);
    // A method set with no user yet is kept too (found by fuzz_crawlsettings).
    CrawlSettings methodOnly;
    methodOnly.access.auth = u"digest"_s;
    // The problem text is not looked at, but a refusal would still show: refused text gives
    // default settings, and those differ from methodOnly.
    QVERIFY(EngineContract::parseCrawlSettings(EngineContract::crawlSettingsText(methodOnly)).settings == methodOnly);
}

// Each row holds a text and the exact message it must give. Lines count from 1.
void TestCrawlSettings::refusesWhatIsNotASetting_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("problem");
    QTest::newRow("below the range") << QByteArray("host-delay = -1")
                                     << u"line 1: host-delay takes a whole number from 0 to 60000 ms"_s;
    QTest::newRow("above the range") << QByteArray("\n\nconnections-per-host = 65")
                                     << u"line 3: connections-per-host takes a whole number from 1 to 64"_s;
    // The unit appears in the message but is not accepted in the value.
    QTest::newRow("not a number") << QByteArray("timeout = 5s")
                                  << u"line 1: timeout takes a whole number from 1 to 3600 s"_s;
    // More than 64 bits can hold, so it must be refused like any other number out of range and not
    // wrap round to one that fits.
    QTest::newRow("too large a number") << QByteArray("max-body-kib = 99999999999999999999999")
                                        << u"line 1: max-body-kib takes a whole number from 1 to 1048576 KiB"_s;
    // The setting is held as a number, 0 for "no", but the file takes only the words.
    QTest::newRow("neither yes nor no") << QByteArray("fragment-check = 1")
                                        << u"line 1: fragment-check takes yes or no"_s;
    QTest::newRow("empty value") << QByteArray("timeout =")
                                 << u"line 1: timeout takes a whole number from 1 to 3600 s"_s;
    QTest::newRow("unknown key") << QByteArray("speed = 3") << u"line 1: there is no setting \"speed\""_s;
    QTest::newRow("no equals sign") << QByteArray("timeout 5") << u"line 1: \"key = value\" was expected"_s;
    // Refused even though both values are the same, and the second line is the one named.
    QTest::newRow("given twice") << QByteArray("timeout = 5\ntimeout = 5") << u"line 2: timeout is set twice"_s;
    // The byte E9 opens a longer sequence in UTF-8, which a line break cannot continue. Being in a
    // comment does not excuse it, and the message is about the file as a whole, without a line.
    QTest::newRow("not UTF-8") << QByteArray("# caf\xe9\n") << u"the file is not UTF-8 text"_s;
    QTest::newRow("a prefix that is no web address") << QByteArray("access-prefix = ftp://files.example/")
                                                     << u"line 1: access-prefix is an http or https address without a "
                                                        u"user, query or fragment"_s;
    QTest::newRow("a prefix with a password") << QByteArray("access-prefix = https://a:b@site.example/")
                                              << u"line 1: access-prefix is an http or https address without a user, "
                                                 u"query or fragment"_s;
    QTest::newRow("a user with a colon") << QByteArray("access-user = a:b")
                                         << u"line 1: access-user is a name without \":\""_s;
    QTest::newRow("an unknown method") << QByteArray("access-auth = ntlm")
                                       << u"line 1: access-auth is basic, digest or any"_s;
    QTest::newRow("a header without a name")
        << QByteArray("access-header = : x")
        << u"line 1: access-header is written \"Name: value\", the name without blanks"_s;
    QTest::newRow("a secret's entry with a path")
        << QByteArray("access-secrets = ../x") << u"line 1: access-secrets names an entry of the secret store"_s;
    QTest::newRow("a login page that is no web address")
        << QByteArray("access-login = file:///etc/passwd")
        << u"line 1: access-login is an http or https address without a user"_s;
    // A password has no key of its own, so one written in the clear is refused as unknown.
    QTest::newRow("an unknown access key")
        << QByteArray("access-password = p") << u"line 1: there is no setting \"access-password\""_s;
    // One byte over the limit. The text is a single comment and would otherwise be accepted, so
    // only its length can be the reason.
    QTest::newRow("too long") << QByteArray(EngineContract::MaxCrawlSettingsBytes + 1, '#')
                              << u"the file is larger than 64 KiB"_s;
}

void TestCrawlSettings::refusesWhatIsNotASetting()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, problem);
    const EngineContract::CrawlSettingsRead read = EngineContract::parseCrawlSettings(text);
    QCOMPARE(read.problem, problem);
    // Nothing is kept from a refused text, not even from lines before the bad one: in the row
    // "given twice" the first timeout is valid, yet it must not remain.
    QVERIFY(read.settings.allDefault());
}

// The steps build on each other in one folder: the settings file written first is taken away
// later, and its path is then used for the damaged file. The order therefore matters.
void TestCrawlSettings::savesTheProjectAndItsSettingsTogether()
{
    // Removes the folder and everything in it when the test ends, also after a failed check.
    QTemporaryDir work;
    const QString projectPath = EngineContract::projectFilePath(work.path(), u"site"_s);
    const QString settingsPath = work.filePath(u"site.settings"_s);
    CrawlSettings gentle;
    gentle.set(CrawlSetting::HostDelay, 2000);

    // Saved and loaded back.
    QVERIFY(!saveProjectFiles(work.path(), project(u"site"_s), gentle, productIdentity()));
    QVERIFY(QFile::exists(projectPath));
    QCOMPARE(fileBytes(settingsPath), EngineContract::crawlSettingsText(gentle));
    CrawlSettingsLoad loaded = loadCrawlSettings(projectPath);
    QVERIFY(!loaded.problem);
    QVERIFY(loaded.settings == gentle);

    // The project file cannot be written (a folder stands in its way): neither file changes.
    const QString otherProject = EngineContract::projectFilePath(work.path(), u"other"_s);
    QVERIFY(QDir().mkpath(otherProject));
    const QString otherSettings = work.filePath(u"other.settings"_s);
    QFile old(otherSettings);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("timeout = 9\n");
    // Closing writes the buffered bytes out, so the save below meets the complete old file.
    old.close();
    CrawlSettings faster;
    faster.set(CrawlSetting::ConnectionsPerHost, 32);
    const IoStatus failed = saveProjectFiles(work.path(), project(u"other"_s), faster, productIdentity());
    QVERIFY(failed);
    // The problem names the project file, which could not be written, and not the settings file
    // beside it.
    QCOMPARE(failed->path, otherProject);
    QCOMPARE(fileBytes(otherSettings), QByteArray("timeout = 9\n"));
    // And without an old settings file, none is left behind.
    QVERIFY(QFile::remove(otherSettings));
    // The folder still stands in the way, so this save fails as well.
    QVERIFY(saveProjectFiles(work.path(), project(u"other"_s), faster, productIdentity()));
    QVERIFY(!QFile::exists(otherSettings));

    // Settings put back to their defaults take the file away; the project loads with the defaults.
    QVERIFY(!saveProjectFiles(work.path(), project(u"site"_s), CrawlSettings(), productIdentity()));
    QVERIFY(!QFile::exists(settingsPath));
    loaded = loadCrawlSettings(projectPath);
    // A missing settings file is no problem when loading; it means the defaults.
    QVERIFY(!loaded.problem);
    QVERIFY(loaded.settings.allDefault());

    // A damaged file is named with its line; its settings are not taken.
    QFile damaged(settingsPath);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // The first line is valid and the second is not, so the check at the end also shows that the
    // delay of 100 was dropped.
    damaged.write("host-delay = 100\nconnections = lots\n");
    damaged.close();
    loaded = loadCrawlSettings(projectPath);
    QVERIFY(loaded.problem);
    // The path reported is that of the settings file, although the project's path was passed in.
    QCOMPARE(loaded.problem->path, settingsPath);
    QCOMPARE(loaded.problem->reason, u"line 2: connections takes a whole number from 1 to 256"_s);
    QVERIFY(loaded.settings.allDefault());
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCrawlSettings)
#include "tst_crawlsettings.moc"
