/*
 * Checks the two steps that come before a run: judging the Start and Base URLs, and creating the
 * report folder below the application folder. The URL cases are table-driven: each row gives both
 * URLs and the message expected, with an empty message standing for no problem. The folder cases
 * work on real temporary directories and read an empty status as success. A failure must come back
 * as a status that names the path.
 */
#include "run/RunPreparation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRunPreparation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checksTheUrls_data();
    void checksTheUrls();
    void createsTheReportFolder();
    void reportFolderBlockedByAFile();
};

void TestRunPreparation::checksTheUrls_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("message");

    const QString startWarning = u"The Start URL must contain the http:// or https:// prefix"_s;
    const QString baseWarning = u"The Base URL must contain the http:// or https:// prefix"_s;
    QTest::newRow("plain") << u"http://shop.example/"_s << QString() << QString();
    QTest::newRow("prefix in capitals") << u"HTTP://shop.example/"_s << QString() << QString();
    QTest::newRow("mixed case") << u"hTtP://x"_s << QString() << QString();
    QTest::newRow("prefix alone") << u"http://"_s << QString() << QString();
    QTest::newRow("secure scheme") << u"HTTPS://shop.example/"_s << QString() << QString();
    QTest::newRow("secure prefix cut short") << u"https:/shop.example/"_s << QString() << startWarning;
    QTest::newRow("other scheme") << u"ftp://shop.example/"_s << QString() << startWarning;
    QTest::newRow("leading blank") << u" http://shop.example/"_s << QString() << startWarning;
    QTest::newRow("empty start") << QString() << QString() << startWarning;
    QTest::newRow("shorter than prefix") << u"http:/"_s << QString() << startWarning;
    QTest::newRow("base checked") << u"http://a/"_s << u"http://a/docs/"_s << QString();
    // A Base URL of blanks counts as given and is refused, whereas the empty Base URL of the rows
    // above is accepted.
    QTest::newRow("base of blanks") << u"http://a/"_s << u"  "_s << baseWarning;
    QTest::newRow("base secure") << u"http://a/"_s << u"https://a/"_s << QString();
    QTest::newRow("base of another scheme") << u"http://a/"_s << u"file:///a/"_s << baseWarning;
    QTest::newRow("both wrong: start first") << u"ftp://a/"_s << u"ftp://a/"_s << startWarning;
}

void TestRunPreparation::checksTheUrls()
{
    QFETCH(QString, start);
    QFETCH(QString, base);
    QFETCH(QString, message);

    const auto problem = checkRunUrls(start, base);
    // Comparing the two flags first makes an unexpected problem fail here, and keeps the block
    // below for rows that expect one.
    QCOMPARE(problem.has_value(), !message.isEmpty());
    if (problem) {
        QCOMPARE(problem->message, message);
        // The expected field is derived from the message: the word Start occurs in the Start URL
        // warning but not in the Base URL one.
        QCOMPARE(problem->field,
                 message.contains(u"Start"_s) ? UrlProblem::Field::StartURL : UrlProblem::Field::BaseURL);
    }
}

void TestRunPreparation::createsTheReportFolder()
{
    QTemporaryDir app;
    QVERIFY(app.isValid());
    // The Reports folder is created with the project's folder when it is missing.
    QVERIFY(!createReportFolder(app.path(), u"my shop"_s));
    QVERIFY(QFileInfo(app.filePath(u"Reports/my shop"_s)).isDir());

    // An existing folder keeps its contents.
    QFile old(app.filePath(u"Reports/my shop/default.htm"_s));
    // Opening for writing creates an empty file, which the second call must leave in place.
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QVERIFY(!createReportFolder(app.path(), u"my shop"_s));
    QVERIFY(old.exists());

    // The empty name names the Reports folder itself.
    QVERIFY(!createReportFolder(app.path(), QString()));
}

void TestRunPreparation::reportFolderBlockedByAFile()
{
    QTemporaryDir app;
    QVERIFY(app.isValid());
    // A plain file takes the name of the Reports folder, so no folder can be made at or below that
    // path.
    QFile blocker(app.filePath(u"Reports"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const IoStatus status = createReportFolder(app.path(), u"shop"_s);
    QVERIFY(status);
    // The status names the project folder that was asked for, not the Reports file that stood in
    // the way.
    QCOMPARE(status->path, app.path() + u"/Reports/shop"_s);
    // The failed call must not have removed or replaced the blocking file.
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
}

QTEST_GUILESS_MAIN(TestRunPreparation)
#include "tst_runpreparation.moc"
