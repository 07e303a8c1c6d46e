// Hostile pages crawled by the engine itself: each is read in memory bounded by a small multiple of the
// body cap whatever its content, and the link after the hostile part is found exactly where the HTML
// tokenizer finds it (not at all after a comment, tag, script or style that never ends).
#include "EngineHarness.h"
#include "Gzipped.h"
#include "SiteServer.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class TestHostilePages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readInBoundedMemory_data();
    void readInBoundedMemory();
};

namespace {

constexpr qint64 MiB = 1024 * 1024;
// The engine's own peak on a page of a few bytes is under this (about 19 MiB); what a page may add on
// top is PerCapByte times the body cap: the body as received, its UTF-8 text, what the reader keeps.
constexpr qint64 EngineBase = 24 * MiB;
constexpr qint64 PerCapByte = 3;

QByteArray repeated(const QByteArray& piece, qsizetype times)
{
    return piece.repeated(times);
}

QByteArray distinctLinks(int count)
{
    QByteArray links;
    for (int i = 0; i < count; ++i)
        links += "<a href=#" + QByteArray::number(i) + ">x</a>";
    return links;
}

QByteArray distinctIds(int count)
{
    QByteArray ids;
    for (int i = 0; i < count; ++i)
        ids += "<i id=a" + QByteArray::number(i) + "></i>";
    return ids;
}

} // namespace

void TestHostilePages::readInBoundedMemory_data()
{
    QTest::addColumn<QByteArray>("hostile"); // between a link to /before and one to /after
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<int>("capMiB");
    QTest::addColumn<bool>("afterFound");
    const QByteArray start = "<html><body>";
    QTest::newRow("stray end tags in divs") << start + repeated("<div></x>", 100'000) << false << 8 << true;
    QTest::newRow("a million stray end tags")
        << repeated("<div>", 390) + repeated("</x>", 1'000'000) << false << 8 << true;
    QTest::newRow("8 MiB of NULs, gzipped") << QByteArray(8 * MiB - 256, '\0') << true << 8 << true;
    QTest::newRow("8 MiB of <") << QByteArray(8 * MiB - 256, '<') << false << 8 << true;
    QTest::newRow("10 MB attribute value")
        << "<a href=\"" + QByteArray(10'000'000, 'v') + "\">long</a>" << false << 16 << true;
    QTest::newRow("deep nesting") << repeated("<div><span>", 500'000) << false << 8 << true;
    QTest::newRow("a million links") << distinctLinks(1'000'000) << false << 24 << true;
    QTest::newRow("a million ids") << distinctIds(1'000'000) << false << 24 << true;
    QTest::newRow("NULs in tags and values")
        << repeated(QByteArray("<p\0 a\0=\"\0\">\0", 11), 500'000) << false << 8 << true;
    QTest::newRow("comment never ended") << "<!--" + QByteArray(4 * MiB, '-') << false << 8 << false;
    QTest::newRow("tag never ended") << "<a title=\"" + repeated("<a href=x>", 400'000) << false << 8 << false;
    QTest::newRow("script never ended") << "<script>" + repeated("</scrip><!--<script>", 200'000) << false << 8
                                        << false;
    QTest::newRow("style never ended") << "<style>" + repeated("</styl<a href=y>", 200'000) << false << 8 << false;
}

void TestHostilePages::readInBoundedMemory()
{
    QFETCH(QByteArray, hostile);
    QFETCH(bool, gzip);
    QFETCH(int, capMiB);
    QFETCH(bool, afterFound);
    const QByteArray page = "<a href=\"/before\">before</a>" + hostile + "<a href=\"/after\">after</a>";
    QVERIFY(page.size() <= capMiB * MiB);
    SiteServer site;
    QVERIFY(site.listen());
    SiteResponse response = SiteResponse::html(gzip ? gzipped(page) : page);
    if (gzip)
        response.header("Content-Encoding", "gzip");
    site.route("/", response);
    site.page("/before", "<title>Before</title>");
    site.page("/after", "<title>After</title>");

    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    const QString peakFile = harness.path(u"peak.txt"_s);
    harness.launcher = {QStringLiteral(PEAK_MEMORY), peakFile};
    const EngineHarness::Result result =
        harness.run({u"--max-body-kib="_s + QString::number(capMiB * 1024), u"--timeout=30"_s}, 120'000);
    QCOMPARE(result.exitCode, 0);
    QFile peak(peakFile);
    QVERIFY(peak.open(QIODevice::ReadOnly));
    const qint64 peakBytes = peak.readAll().trimmed().toLongLong() * 1024;
    const qint64 bound = EngineBase + PerCapByte * capMiB * MiB;
    qInfo("peak %lld MiB, bound %lld MiB (page %lld KiB)", peakBytes / MiB, bound / MiB, qint64(page.size() / 1024));
    QVERIFY(peakBytes > 0);
#ifndef __SANITIZE_ADDRESS__ // the sanitizer's shadow memory and quarantine are no part of the engine's
    QVERIFY2(peakBytes < bound, qPrintable(QString::number(peakBytes / MiB) + u" MiB"_s));
#endif

    QCOMPARE(harness.linkRow(site.url(u"/before"_s)).value(3), u"ok"_s);
    QCOMPARE(harness.linkRow(site.url(u"/after"_s)).value(3), afterFound ? u"ok"_s : QString());
    for (const QStringList& row : harness.linkRows())
        QVERIFY2(!row.join(u',').contains(u"No URL set"_s), qPrintable(row.join(u',')));
}

QTEST_GUILESS_MAIN(TestHostilePages)
#include "tst_hostilepages.moc"
