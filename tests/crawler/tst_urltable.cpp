// The crawl's table of distinct URLs: one record per key under the project's rules, found again by
// any URL with the same key, and records that stay put while the table grows.
#include "crawl/UrlTable.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestUrlTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysFollowTheRules_data();
    void keysFollowTheRules();
    void manyUrls();
    void redirectChains_data();
    void redirectChains();
    void mediaTypesAreKeptOnce();
};

void TestUrlTable::keysFollowTheRules_data()
{
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("case, insensitive server")
        << false << QByteArray("http://h/Page") << QByteArray("http://h/pAGE") << true;
    QTest::newRow("case, sensitive server")
        << true << QByteArray("http://h/Page") << QByteArray("http://h/page") << false;
    QTest::newRow("identical, sensitive") << true << QByteArray("http://h/Page") << QByteArray("http://h/Page") << true;
    QTest::newRow("prefix") << false << QByteArray("http://h/p") << QByteArray("http://h/p2") << false;
    QTest::newRow("not letters") << false << QByteArray("http://h/[") << QByteArray("http://h/{") << false;
}

void TestUrlTable::keysFollowTheRules()
{
    QFETCH(bool, caseSensitive);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, same);
    UrlTable table(UrlRules{false, caseSensitive});
    bool isNew = false;
    const UrlId a = table.intern(first, &isNew);
    QVERIFY(isNew);
    QCOMPARE(table.find(second) == a, same);
    const UrlId b = table.intern(second, &isNew);
    QCOMPARE(isNew, !same);
    QCOMPARE(b == a, same);
    QCOMPARE(table[a].url, first); // the URL as first met is kept
    QCOMPARE(table.size(), same ? 1u : 2u);
}

void TestUrlTable::manyUrls()
{
    UrlTable table(UrlRules{});
    const auto url = [](int i) -> QByteArray {
        return "http://h/d" + QByteArray::number(i / 100) + "/P" + QByteArray::number(i);
    };
    bool isNew = false;
    UrlRecord& first = table[table.intern(url(0), &isNew)];
    first.title = QStringLiteral("first");
    const int count = 100'000;
    for (int i = 1; i < count; ++i) {
        QCOMPARE(table.intern(url(i), &isNew), UrlId(i));
        QVERIFY(isNew);
    }
    QCOMPARE(table.size(), UrlId(count));
    QCOMPARE(&table[0], &first); // records do not move as the table grows
    QCOMPARE(first.title, QStringLiteral("first"));
    for (int i = 0; i < count; ++i) {
        QCOMPARE(table.find(url(i).toLower()), UrlId(i));
        QCOMPARE(table[UrlId(i)].url, url(i));
    }
    QCOMPARE(table.find("http://h/d0/p100000"), NoUrl);
}

void TestUrlTable::redirectChains_data()
{
    // Each URL of a chain as "status category" ("301 redirected"), the chain's first URL first; a
    // URL redirects to the next. "loop" makes the last redirect to the second URL.
    QTest::addColumn<QStringList>("hops");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("chainLength"); // as redirectChain lists it
    QTest::newRow("no redirect") << QStringList{u"404 broken"_s} << false << u"broken"_s << 1;
    QTest::newRow("ends well") << QStringList{u"301 redirected"_s, u"302 redirected"_s, u"200 ok"_s} << false
                               << u"redirected"_s << 3;
    QTest::newRow("ends broken") << QStringList{u"301 redirected"_s, u"302 redirected"_s, u"404 broken"_s} << false
                                 << u"broken"_s << 3;
    QTest::newRow("ends timed out") << QStringList{u"301 redirected"_s, u"0 timed out"_s} << false << u"timed out"_s
                                    << 2;
    QTest::newRow("ends unchecked") << QStringList{u"301 redirected"_s, u"0 unchecked"_s} << false << u"redirected"_s
                                    << 2;
    QTest::newRow("loop") << QStringList{u"301 redirected"_s, u"301 redirected"_s, u"301 redirected"_s} << true
                          << u"broken"_s << 4;
}

void TestUrlTable::redirectChains()
{
    QFETCH(QStringList, hops);
    QFETCH(bool, loop);
    QFETCH(QString, category);
    QFETCH(int, chainLength);
    UrlTable table(UrlRules{});
    const auto categoryNamed = [](const QString& name) {
        for (int c = 0; c < LinkCategoryCount; ++c) {
            if (categoryName(LinkCategory(c)) == name)
                return LinkCategory(c);
        }
        return LinkCategory::Unchecked;
    };
    bool isNew = false;
    std::vector<UrlId> ids;
    for (qsizetype i = 0; i < hops.size(); ++i) {
        ids.push_back(table.intern("http://h/" + QByteArray::number(i), &isNew));
        UrlRecord& record = table[ids.back()];
        record.status = qint16(hops.at(i).section(u' ', 0, 0).toInt());
        record.category = categoryNamed(hops.at(i).section(u' ', 1));
    }
    for (size_t i = 0; i + 1 < ids.size(); ++i)
        table[ids[i]].redirectTo = ids[i + 1];
    if (loop)
        table[ids.back()].redirectTo = ids[1];
    const LinkOutcome outcome = resolveOutcome(table, ids.front());
    QCOMPARE(categoryName(outcome.category), category);
    const std::vector<UrlId> chain = redirectChain(table, ids.front());
    QCOMPARE(int(chain.size()), chainLength);
    for (size_t i = 0; i < ids.size(); ++i)
        QCOMPARE(chain[i], ids[i]);
    if (loop)
        QCOMPARE(chain.back(), ids[1]); // the loop shows where it closes
}

void TestUrlTable::mediaTypesAreKeptOnce()
{
    UrlTable table(UrlRules{});
    QCOMPARE(table.mediaTypeNumber(""), quint16(0));
    const quint16 html = table.mediaTypeNumber("text/html");
    QVERIFY(html != 0);
    QCOMPARE(table.mediaTypeNumber("text/html"), html);
    QCOMPARE(table.mediaType(html), QByteArray("text/html"));
    QCOMPARE(table.mediaType(0), QByteArray());
    // A server that names a new type in every answer fills the table once; past it, types go unnamed,
    // and a type is kept no longer than the limit.
    for (int i = 0; i < 2 * UrlTable::MaxMediaTypes; ++i) {
        const quint16 number = table.mediaTypeNumber(QByteArray("x/" + QByteArray::number(i) + QByteArray(500, 'y')));
        QVERIFY(number <= UrlTable::MaxMediaTypes);
        QVERIFY(table.mediaType(number).size() <= UrlTable::MaxMediaTypeLength);
    }
    QCOMPARE(table.mediaTypeNumber("x/new"), quint16(0));
    QCOMPARE(table.mediaTypeNumber("text/html"), html);
}

QTEST_GUILESS_MAIN(TestUrlTable)
#include "tst_urltable.moc"
