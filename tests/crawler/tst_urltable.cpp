// The crawl's table of distinct URLs: one record per key under the project's rules, found again by
// any URL with the same key, and records that stay put while the table grows.
#include "crawl/UrlTable.h"

#include <QTest>

class TestUrlTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysFollowTheRules_data();
    void keysFollowTheRules();
    void manyUrls();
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

QTEST_GUILESS_MAIN(TestUrlTable)
#include "tst_urltable.moc"
