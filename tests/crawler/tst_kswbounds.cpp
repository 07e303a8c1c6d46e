// What the engine's bounds leave unchecked is reported, never passed over in silence: a link too long
// to check has a row of its own, and the #fragments that a bound left out are counted, with the bound,
// on the main page, in links.json and in the log.
#include "EngineHarness.h"
#include "SiteServer.h"

#include "contract/EngineContract.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

class TestKswBounds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tooLongLinkIsReported();
    void uncheckedFragmentsAreCounted_data();
    void uncheckedFragmentsAreCounted();
};

namespace {

// The rows of links.csv whose target starts with prefix.
QList<QStringList> rowsTo(const EngineHarness& harness, const QString& prefix)
{
    QList<QStringList> rows;
    for (const QStringList& row : harness.linkRows()) {
        if (row.value(1).startsWith(prefix))
            rows << row;
    }
    return rows;
}

} // namespace

void TestKswBounds::tooLongLinkIsReported()
{
    SiteServer site;
    QVERIFY(site.listen());
    const QByteArray longPath = "/" + QByteArray(70'000, 'x');
    const QByteArray longExternal = "http://127.0.0.2:1/" + QByteArray(70'000, 'y');
    // Beside two links, one too long on this site and one elsewhere, and a picture in a data: URL,
    // which is no link whatever its length.
    const QByteArray dataUrl = "data:image/png;base64," + QByteArray(70'000, 'A');
    QByteArray home = "<title>Home</title><a href=\"/a\">a</a><a href=\"" + longPath + "\">long</a>";
    home += "<a href=\"/b\">b</a><img src=\"" + longExternal + "\" alt=\"far\">";
    home += "<img src=\"" + dataUrl + "\" alt=\"inline\">";
    site.page("/", home);
    site.page("/a", "<title>A</title>");
    site.page("/b", "<title>B</title>");
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    QCOMPARE(harness.run().exitCode, 0);

    // Each has a row that says why it was not checked; neither was asked for.
    const QString detail = u"the link has 70001 characters; links of more than 65536 are not checked"_s;
    const QList<QStringList> internal = rowsTo(harness, site.url(u"/xxxx"_s));
    QCOMPARE(internal.size(), 1);
    // Its start, cut at 100 characters, and its length as written: the URL table keeps no more.
    const QString root = site.url(u"/"_s);
    QCOMPARE(internal.first().value(1), root + QString(100 - root.size(), u'x') + u"... [70001 characters]");
    QCOMPARE(internal.first().mid(2, 4), (QStringList{QString(), u"URL too long"_s, detail, u"long"_s}));
    const QList<QStringList> external = rowsTo(harness, u"http://127.0.0.2:1/yyyy"_s);
    QCOMPARE(external.size(), 1);
    QCOMPARE(external.first().value(3), u"URL too long"_s);
    QVERIFY(rowsTo(harness, u"data:"_s).isEmpty());
    QCOMPARE(harness.linkRow(site.url(u"/a"_s)).value(3), u"ok"_s);
    for (const SiteRequest& request : site.requests())
        QVERIFY2(request.target.size() < 100, request.target.left(100).constData());

    // The page counts it among its links, the log gives its line, and the main page its category.
    const QString log = harness.logText();
    QVERIFY2(log.contains(site.url(u"/"_s) + u"  ok  page, 4 links, \"Home\""), qPrintable(log));
    QVERIFY2(log.contains(internal.first().value(1) + u"  URL too long (" + detail + u')'), qPrintable(log));
    QVERIFY(log.contains(u"2 URL too long"_s));
    const QString report = harness.report(EngineContract::reportMainPage());
    QVERIFY(report.contains(u"<td>Not checked: the URL is too long</td><td class=\"n\">2</td>"_s));
}

void TestKswBounds::uncheckedFragmentsAreCounted_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("target"); // the page at /target
    QTest::addColumn<int>("missing");       // rows of missing anchors
    QTest::addColumn<int>("notChecked");
    QTest::addColumn<QString>("note");
    QByteArray manyLinks;
    for (int i = 0; i < 20'000; ++i)
        manyLinks += "<a href=\"/target#f" + QByteArray::number(i) + "\">f</a>";
    QTest::newRow("links past those checked on one page")
        << manyLinks << QByteArray("<title>Target</title>") << 16384 << 3616
        << u"links to a #fragment on 1 page not checked: a page has only its first 16384 checked"_s;
    QByteArray manyIds;
    for (int i = 0; i < 16'400; ++i)
        manyIds += "<i id=\"a" + QByteArray::number(i) + "\"></i>";
    QTest::newRow("page with more anchors than are kept")
        << QByteArray("<a href=\"/target#a1\">kept</a><a href=\"/target#a16399\">past</a>"
                      "<a href=\"/target#none\">no</a>")
        << manyIds << 0 << 2
        << u"#fragments named on pages with too many anchors not checked: a page has only its first 16384 ids and "
           u"anchor names kept"_s;
    QTest::newRow("page cut at the body limit")
        << QByteArray("<a href=\"/target#early\">early</a><a href=\"/target#late\">late</a>")
        << "<p id=\"early\"></p>" + QByteArray(1100 * 1024, ' ') + "<p id=\"late\"></p>" << 0 << 1
        << u"#fragment named on a page cut short not checked: a page is read only up to the body size limit"_s;
}

void TestKswBounds::uncheckedFragmentsAreCounted()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, target);
    QFETCH(int, missing);
    QFETCH(int, notChecked);
    QFETCH(QString, note);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<title>Home</title>" + home);
    site.page("/target", target);
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.writeProject();
    QCOMPARE(harness.run({u"--max-body-kib=1024"_s}).exitCode, 0);

    // What was checked is reported as before; what was not is counted, with the bound that left it out.
    int missingRows = 0;
    for (const QStringList& row : rowsTo(harness, site.url(u"/target#"_s)))
        missingRows += row.value(3) == u"missing anchor" ? 1 : 0;
    QCOMPARE(missingRows, missing);
    const QString text = QString::number(notChecked) + u' ' + note;
    const QString report = harness.report(EngineContract::reportMainPage());
    QVERIFY2(report.contains(u"<li class=\"bad\">"_s + text + u".</li>"), qPrintable(report.left(6000)));
    QVERIFY2(harness.logText().contains(u"Warning: "_s + text), qPrintable(harness.logText().right(2000)));
    const QJsonArray json = QJsonDocument::fromJson(harness.report(u"links.json"_s).toUtf8())
                                .object()
                                .value(u"fragmentsNotChecked"_s)
                                .toArray();
    QCOMPARE(json.size(), 1);
    const QJsonObject entry = json.first().toObject();
    QCOMPARE(entry.value(u"count"_s).toInteger(), notChecked);
    QCOMPARE(QString::number(notChecked) + u' ' + entry.value(u"what"_s).toString() + u" not checked: " +
                 entry.value(u"why"_s).toString(),
             text);
}

QTEST_GUILESS_MAIN(TestKswBounds)
#include "tst_kswbounds.moc"
