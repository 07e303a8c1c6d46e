// Which answers are a bot protection's rather than the page's: a row for every mark of the table, and
// rows for answers that look alike but are the server's own.
#include "web/BlockedAnswer.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestBlockedAnswer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void marks_data();
    void marks();
};

void TestBlockedAnswer::marks_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("service"); // a word of the mark found; empty when none must be
    const QByteArray challengeScript = "<script src=\"/cdn-cgi/challenge-platform/h/g/orchestrate/chl_page/v1\">";

    // One row per mark.
    QTest::newRow("999") << 999 << QByteArray() << QByteArray() << u"LinkedIn"_s;
    QTest::newRow("cf-mitigated on 403") << 403 << QByteArray("Server: cloudflare\r\ncf-mitigated: challenge\r\n")
                                         << QByteArray() << u"Cloudflare"_s;
    QTest::newRow("cf-mitigated on 503, other case")
        << 503 << QByteArray("CF-Mitigated: Challenge\r\n") << QByteArray() << u"Cloudflare"_s;
    QTest::newRow("challenge page") << 403 << QByteArray()
                                    << QByteArray("<title>Just a moment...</title>" + challengeScript)
                                    << u"Cloudflare"_s;
    QTest::newRow("AWS WAF challenge") << 202 << QByteArray("x-amzn-waf-action: challenge\r\n") << QByteArray()
                                       << u"AWS WAF"_s;
    QTest::newRow("AWS WAF CAPTCHA") << 405 << QByteArray("x-amzn-waf-action: captcha\r\n") << QByteArray()
                                     << u"AWS WAF"_s;
    QTest::newRow("Vercel challenge") << 429 << QByteArray("x-vercel-mitigated: challenge\r\n") << QByteArray()
                                      << u"Vercel"_s;
    QTest::newRow("Akamai edge") << 403 << QByteArray("Server: AkamaiGHost\r\n") << QByteArray("Access Denied")
                                 << u"Akamai"_s;
    QTest::newRow("DataDome") << 403 << QByteArray("x-datadome: protected\r\n")
                              << QByteArray("<script src=\"https://ct.captcha-delivery.com/c.js\"></script>")
                              << u"DataDome"_s;
    QTest::newRow("Imperva") << 403 << QByteArray() << QByteArray("<script src=\"/_Incapsula_Resource?SWJIYLWA=1\">")
                             << u"Imperva"_s;
    QTest::newRow("Sucuri") << 403 << QByteArray()
                            << QByteArray("<title>Sucuri WebSite Firewall - Access Denied</title>") << u"Sucuri"_s;

    // The server's own answers, passed through a protection service or not.
    QTest::newRow("403 through Cloudflare") << 403 << QByteArray("Server: cloudflare\r\nCF-RAY: 1-AMS\r\n")
                                            << QByteArray("<title>403 Forbidden</title>") << QString();
    QTest::newRow("mark on a status it is not sent with")
        << 404 << QByteArray("cf-mitigated: challenge\r\n") << challengeScript << QString();
    QTest::newRow("challenge script on a good page") << 200 << QByteArray() << challengeScript << QString();
    QTest::newRow("another cf-mitigated value")
        << 403 << QByteArray("cf-mitigated: block\r\n") << QByteArray() << QString();
    QTest::newRow("mark in another header's value")
        << 403 << QByteArray("X-Note: cf-mitigated: challenge\r\n") << QByteArray() << QString();
    QTest::newRow("header name as a prefix")
        << 403 << QByteArray("cf-mitigated-by: challenge\r\n") << QByteArray() << QString();
    QTest::newRow("AkamaiGHost on a 503") << 503 << QByteArray("Server: AkamaiGHost\r\n") << QByteArray() << QString();
    // Only the start of a body is looked at.
    QTest::newRow("mark past the part looked at")
        << 403 << QByteArray() << QByteArray(BlockedAnswerBodyBytes, ' ') + challengeScript << QString();
}

void TestBlockedAnswer::marks()
{
    QFETCH(int, status);
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, body);
    QFETCH(QString, service);
    const std::optional<QString> mark = blockedAnswerMark(status, headers, body);
    if (service.isEmpty()) {
        QVERIFY2(!mark, qPrintable(mark.value_or(QString())));
        return;
    }
    QVERIFY(mayBeBlocked(status));
    QVERIFY2(mark && mark->contains(service), qPrintable(mark.value_or(u"no mark"_s)));
}

QTEST_GUILESS_MAIN(TestBlockedAnswer)
#include "tst_blockedanswer.moc"
