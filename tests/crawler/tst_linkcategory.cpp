// What a category says of a link, which failures are asked again, and how long a server asks to wait.
#include "web/LinkCategory.h"

#include <QLocale>
#include <QSet>
#include <QTest>
#include <QTimeZone>

#include <limits>

using namespace Qt::StringLiterals;

// Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same name
// once per row; slots without such a partner run once. Enum values go through the tables as int
// and are cast back where they are used.
class TestLinkCategory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void verdicts_data();
    void verdicts();
    void namesAreDistinct();
    void transientFailures();
    void retryAfter_data();
    void retryAfter();
};

void TestLinkCategory::verdicts_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("verdict");
    // A column of its own, because the verdict decides it only in part: a link that was tried and
    // not verified is a failure, one that was not checked is none.
    QTest::addColumn<bool>("failure");
    QTest::newRow("ok") << int(LinkCategory::Ok) << int(LinkVerdict::Verified) << false;
    QTest::newRow("redirected") << int(LinkCategory::Redirected) << int(LinkVerdict::Verified) << false;
    QTest::newRow("broken") << int(LinkCategory::Broken) << int(LinkVerdict::Broken) << true;
    QTest::newRow("missing anchor") << int(LinkCategory::MissingAnchor) << int(LinkVerdict::Broken) << true;
    // Blocked and rate-limited links were not verified, which is no proof that they are broken.
    QTest::newRow("blocked") << int(LinkCategory::Blocked) << int(LinkVerdict::NotVerified) << true;
    QTest::newRow("rate-limited") << int(LinkCategory::RateLimited) << int(LinkVerdict::NotVerified) << true;
    QTest::newRow("timed out") << int(LinkCategory::TimedOut) << int(LinkVerdict::NotVerified) << true;
    QTest::newRow("unreachable") << int(LinkCategory::Unreachable) << int(LinkVerdict::NotVerified) << true;
    QTest::newRow("robots.txt") << int(LinkCategory::RobotsExcluded) << int(LinkVerdict::NotChecked) << false;
    QTest::newRow("ignored") << int(LinkCategory::Ignored) << int(LinkVerdict::NotChecked) << false;
    QTest::newRow("URL too long") << int(LinkCategory::TooLong) << int(LinkVerdict::NotChecked) << false;
}

void TestLinkCategory::verdicts()
{
    QFETCH(int, category);
    QFETCH(int, verdict);
    QFETCH(bool, failure);
    QCOMPARE(int(verdictOf(LinkCategory(category))), verdict);
    QCOMPARE(isFailure(LinkCategory(category)), failure);
}

// Reports and links.csv tell categories apart by their names and headings.
void TestLinkCategory::namesAreDistinct()
{
    // Sets drop duplicates, so two categories sharing a name would leave the set one short of
    // LinkCategoryCount.
    QSet<QString> names;
    QSet<QString> headings;
    // Casting each number from 0 up relies on the categories being numbered without gaps.
    for (int c = 0; c < LinkCategoryCount; ++c) {
        names.insert(categoryName(LinkCategory(c)));
        headings.insert(categoryHeading(LinkCategory(c)));
    }
    QCOMPARE(names.size(), LinkCategoryCount);
    QCOMPARE(headings.size(), LinkCategoryCount);
    // Being distinct would not catch a renamed category, so two exact spellings are pinned as
    // well.
    QCOMPARE(categoryName(LinkCategory::Blocked), u"blocked"_s);
    QCOMPARE(categoryName(LinkCategory::MissingAnchor), u"missing anchor"_s);
}

void TestLinkCategory::transientFailures()
{
    // The message carries the outcome's number, since a failing line inside a loop does not tell
    // which value it was at.
    for (const FetchOutcome outcome : {FetchOutcome::TimedOut, FetchOutcome::Dropped})
        QVERIFY2(isTransientFetchFailure(outcome), qPrintable(QString::number(int(outcome))));
    // Unreachable is not asked again, although as a category it shares the verdict NotVerified
    // with TimedOut.
    for (const FetchOutcome outcome :
         {FetchOutcome::Unreachable, FetchOutcome::TlsFailure, FetchOutcome::HeaderTooLarge,
          FetchOutcome::RedirectNotFollowed, FetchOutcome::OtherFailure})
        QVERIFY2(!isTransientFetchFailure(outcome), qPrintable(QString::number(int(outcome))));
    for (const long status : {429L, 500L, 502L, 503L, 504L})
        QVERIFY2(isTransientStatus(status), qPrintable(QString::number(status)));
    // 999 lies above the 5xx range: a test as loose as "500 or more" would wrongly take it for
    // transient.
    for (const long status : {200L, 403L, 404L, 410L, 999L})
        QVERIFY2(!isTransientStatus(status), qPrintable(QString::number(status)));
}

void TestLinkCategory::retryAfter_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("seconds"); // -1: not understood
    // Must stay the same instant as in retryAfter(), which measures the dates built here against
    // its own copy.
    const QDateTime now(QDate(2024, 5, 6), QTime(12, 0), QTimeZone::utc());
    const auto date = [](const QDateTime& at) {
        // The C locale keeps day and month names English on any machine; GMT is quoted to stand as
        // plain text and is true because the times are in UTC. The "date ahead" row thus reads
        // "Mon, 06 May 2024 12:01:30 GMT".
        return QLocale::c().toString(at, u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s).toLatin1();
    };
    QTest::newRow("seconds") << QByteArray("120") << qint64(120);
    QTest::newRow("blanks around") << QByteArray("  7 ") << qint64(7);
    QTest::newRow("date ahead") << date(now.addSecs(90)) << qint64(90);
    // A date already gone by is understood and means no wait, unlike the -1 of a value that cannot
    // be read.
    QTest::newRow("date past") << date(now.addSecs(-90)) << qint64(0);
    // More than a qint64 holds: the longest wait, which any cap cuts.
    QTest::newRow("huge") << QByteArray("99999999999999999999999") << std::numeric_limits<qint64>::max();
    QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
    QTest::newRow("fraction") << QByteArray("1.5") << qint64(-1);
    QTest::newRow("words") << QByteArray("soon") << qint64(-1);
    // Far too many digits for a qint64, but the letter at the end makes it no number: it must be
    // refused, not turned into the longest wait as in the "huge" row.
    QTest::newRow("overlong") << QByteArray(100'000, '1') + "x" << qint64(-1);
}

void TestLinkCategory::retryAfter()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, seconds);
    const QDateTime now(QDate(2024, 5, 6), QTime(12, 0), QTimeZone::utc());
    const std::optional<qint64> wait = retryAfterSeconds(value, now);
    // An empty optional becomes the table's -1, while a wait of 0 stays 0.
    QCOMPARE(wait.value_or(-1), seconds);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file follows because
// the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestLinkCategory)
#include "tst_linkcategory.moc"
