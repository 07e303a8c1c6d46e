// robots.txt after RFC 9309: group choice, longest match, allow on ties, wildcards, encodings, limits.
#include "web/RobotsTxt.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestRobotsTxt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void verdicts_data();
    void verdicts();
    void productTokenFromUserAgent_data();
    void productTokenFromUserAgent();
    void whollyUnavailableFiles();
    void crawlDelay_data();
    void crawlDelay();
    void sitemaps_data();
    void sitemaps();
    void readsOnlyTheFirst512KiB();
    void patternMatches_data();
    void patternMatches();
    void pathologicalPatternStaysFast();
};

void TestRobotsTxt::verdicts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("allowed");
    // The deciding rule as the verdict reports it, empty when no rule matched the path.
    QTest::addColumn<QString>("rule");

    const QByteArray groups = "User-agent: *\nDisallow: /\n\nUser-agent: Kestrow\nDisallow: /private\n";
    // The rules for * would refuse /public, but they are not added to those of a group that names
    // the crawler.
    QTest::newRow("own group replaces *") << groups << QByteArray("/public") << true << QString();
    QTest::newRow("own group applies") << groups << QByteArray("/private/x") << false << u"Disallow: /private"_s;
    QTest::newRow("token case ignored") << QByteArray("User-agent: KESTROW\nDisallow: /a\n") << QByteArray("/a")
                                        << false << u"Disallow: /a"_s;
    QTest::newRow("token with version") << QByteArray("User-agent: kestrow/3.2\nDisallow: /a\n") << QByteArray("/a")
                                        << false << u"Disallow: /a"_s;
    QTest::newRow("other bot's group ignored")
        << QByteArray("User-agent: otherbot\nDisallow: /\n") << QByteArray("/x") << true << QString();
    // The group for x stands between the two own groups. The expected rule shows that /b/c is
    // refused by the second own group and not by the "Disallow: /" meant for x.
    QTest::newRow("own groups merged") << QByteArray("User-agent: kestrow\nDisallow: /a\nUser-agent: x\nDisallow: /\n"
                                                     "User-agent: kestrow\nDisallow: /b\n")
                                       << QByteArray("/b/c") << false << u"Disallow: /b"_s;
    QTest::newRow("agents share a group") << QByteArray("User-agent: x\nUser-agent: kestrow\nDisallow: /s\n")
                                          << QByteArray("/s") << false << u"Disallow: /s"_s;
    // Both rules match /a/b/c; /a/b has four characters against two for /a. The next row lists the
    // shorter rule first too, but with the kinds swapped, so it is length that decides and not
    // allow or disallow.
    QTest::newRow("longest match wins") << QByteArray("User-agent: *\nDisallow: /a\nAllow: /a/b\n")
                                        << QByteArray("/a/b/c") << true << u"Allow: /a/b"_s;
    QTest::newRow("longer disallow wins") << QByteArray("User-agent: *\nAllow: /a\nDisallow: /a/b\n")
                                          << QByteArray("/a/b") << false << u"Disallow: /a/b"_s;
    QTest::newRow("allow wins a tie") << QByteArray("User-agent: *\nDisallow: /page\nAllow: /page\n")
                                      << QByteArray("/page") << true << u"Allow: /page"_s;
    // Without a closing $ a pattern only has to match the beginning of the path, so ?x=1 may
    // follow .pdf. The next row adds the $ and the same kind of path no longer matches.
    QTest::newRow("star") << QByteArray("User-agent: *\nDisallow: /*.pdf\n") << QByteArray("/docs/a.pdf?x=1") << false
                          << u"Disallow: /*.pdf"_s;
    QTest::newRow("dollar anchors") << QByteArray("User-agent: *\nDisallow: /*.pdf$\n") << QByteArray("/a.pdf?x=1")
                                    << true << QString();
    QTest::newRow("dollar matches end") << QByteArray("User-agent: *\nDisallow: /*.pdf$\n") << QByteArray("/a.pdf")
                                        << false << u"Disallow: /*.pdf$"_s;
    QTest::newRow("query matched") << QByteArray("User-agent: *\nDisallow: /search?q=\n") << QByteArray("/search?q=a")
                                   << false << u"Disallow: /search?q="_s;
    // A Disallow without a path matches nothing, so it is not reported as a rule either.
    QTest::newRow("empty disallow allows")
        << QByteArray("User-agent: *\nDisallow:\n") << QByteArray("/x") << true << QString();
    QTest::newRow("case of path counts") << QByteArray("User-agent: *\nDisallow: /Private\n") << QByteArray("/private")
                                         << true << QString();
    // The reported rule is put together anew: "DISALLOW: /x # no" comes back as "Disallow: /x",
    // without the comment, the carriage return or the file's letter case.
    QTest::newRow("comments and blanks") << QByteArray("# hi\r\n  user-AGENT :  *  # all\r\nDISALLOW: /x # no\r\n")
                                         << QByteArray("/x/y") << false << u"Disallow: /x"_s;
    // If the first line counted, it would refuse /a.
    QTest::newRow("rules before any agent ignored")
        << QByteArray("Disallow: /\nUser-agent: *\nDisallow: /z\n") << QByteArray("/a") << true << QString();
    QTest::newRow("sitemap does not end a group")
        << QByteArray("User-agent: *\nSitemap: http://x/s.xml\nDisallow: /s\n") << QByteArray("/s") << false
        << u"Disallow: /s"_s;
    // Rule and path are compared in a common form, where %7E equals ~, but the rule is reported
    // with the escape the file used.
    QTest::newRow("escaped unreserved equals plain") << QByteArray("User-agent: *\nDisallow: /%7Euser\n")
                                                     << QByteArray("/~user/x") << false << u"Disallow: /%7Euser"_s;
    QTest::newRow("raw UTF-8 equals its escapes")
        << QByteArray("User-agent: *\nDisallow: /caf\xc3\xa9\n") << QByteArray("/caf%C3%A9") << false
        << QString::fromUtf8("Disallow: /caf\xc3\xa9");
    QTest::newRow("hex case ignored") << QByteArray("User-agent: *\nDisallow: /a%2fb\n") << QByteArray("/a%2Fb")
                                      << false << u"Disallow: /a%2fb"_s;
    // The fixed exception for /robots.txt comes before the rules, so no rule is named although
    // "Disallow: /" would match.
    QTest::newRow("robots.txt always allowed")
        << QByteArray("User-agent: *\nDisallow: /\n") << QByteArray("/robots.txt") << true << QString();
    QTest::newRow("no groups") << QByteArray("<html>not a robots file</html>") << QByteArray("/") << true << QString();
}

void TestRobotsTxt::verdicts()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, path);
    QFETCH(bool, allowed);
    QFETCH(QString, rule);
    const RobotsTxt::Verdict verdict = RobotsTxt::parse(file, "kestrow").check(path);
    QCOMPARE(verdict.allowed, allowed);
    QCOMPARE(verdict.rule, rule);
}

void TestRobotsTxt::productTokenFromUserAgent_data()
{
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QByteArray>("token");
    QTest::newRow("own") << u"Kestrow 3.2 (http://www.kestrow.example/)"_s << QByteArray("kestrow");
    QTest::newRow("browser") << u"Mozilla/4.0 (compatible; MSIE 6.0)"_s << QByteArray("mozilla");
    // A token cannot begin with a digit, so nothing is left. In the rows above it ends at the
    // first character that does not belong to it, the blank or the slash, and is given in lower
    // case.
    QTest::newRow("no token") << u"4you"_s << QByteArray();
}

void TestRobotsTxt::productTokenFromUserAgent()
{
    QFETCH(QString, agent);
    QFETCH(QByteArray, token);
    QCOMPARE(robotsProductToken(agent), token);
}

void TestRobotsTxt::whollyUnavailableFiles()
{
    const RobotsTxt none = RobotsTxt::disallowAll(u"robots.txt answered 503"_s);
    QVERIFY(!none.check("/anything").allowed);
    // The reason passed to disallowAll takes the place of the rule, so a report can say why the
    // URL was refused.
    QCOMPARE(none.check("/anything").rule, u"robots.txt answered 503"_s);
    QVERIFY(none.check("/robots.txt").allowed);
    QVERIFY(RobotsTxt::allowAll().check("/anything").allowed);
}

void TestRobotsTxt::crawlDelay_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("seconds") << QByteArray("User-agent: *\nCrawl-delay: 2\nDisallow: /x\n") << 2000;
    QTest::newRow("fraction") << QByteArray("User-agent: *\ncrawl-DELAY: 0.25\n") << 250;
    // The own group's one second wins although * asks for nine: the group decides, not the longer
    // delay.
    QTest::newRow("own group's wins") << QByteArray("User-agent: *\nCrawl-delay: 9\n\nUser-agent: kestrow\n"
                                                    "Crawl-delay: 1\nDisallow: /p\n")
                                      << 1000;
    QTest::newRow("other bot's ignored") << QByteArray("User-agent: otherbot\nCrawl-delay: 9\n") << 0;
    // "soon" is not a number and is skipped, 3 is taken, and the later 5 no longer counts.
    QTest::newRow("first readable one") << QByteArray(
                                               "User-agent: *\nCrawl-delay: soon\nCrawl-delay: 3\nCrawl-delay: 5\n")
                                        << 3000;
    // A hostile or careless value cannot stall the crawl: it is cut to the most the engine waits.
    QTest::newRow("a day") << QByteArray("User-agent: *\nCrawl-delay: 86400\n") << RobotsTxt::MaxCrawlDelayMs;
    // Far more digits than any integer type holds: the value must end at the cap and not wrap
    // round or count as unreadable, which would give 0.
    QTest::newRow("endless digits") << QByteArray("User-agent: *\nCrawl-delay: " + QByteArray(5000, '9') + "\n")
                                    << RobotsTxt::MaxCrawlDelayMs;
    QTest::newRow("negative") << QByteArray("User-agent: *\nCrawl-delay: -1\n") << 0;
    QTest::newRow("none") << QByteArray("User-agent: *\nDisallow: /x\n") << 0;
}

void TestRobotsTxt::crawlDelay()
{
    QFETCH(QByteArray, file);
    QFETCH(int, delayMs);
    QCOMPARE(RobotsTxt::parse(file, "kestrow").crawlDelayMs(), delayMs);
}

void TestRobotsTxt::sitemaps_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArrayList>("sitemaps");
    // Sitemap lines belong to no group, so the one that follows another bot's rules is collected
    // too. The second line also has no blank after its colon and a comment after the URL.
    QTest::newRow("in and out of groups, any case")
        << QByteArray("SITEMAP: https://a.example/s.xml\nUser-agent: otherbot\nDisallow: /\n"
                      "sitemap:http://a.example/news.xml.gz  # news\r\n")
        << QByteArrayList{"https://a.example/s.xml", "http://a.example/news.xml.gz"};
    // The scheme is recognised in any letter case, but the URL is kept as written.
    QTest::newRow("only absolute http and https")
        << QByteArray("Sitemap: /s.xml\nSitemap: ftp://a.example/s.xml\nSitemap:\nSitemap: HTTPS://a.example/t.xml\n")
        << QByteArrayList{"HTTPS://a.example/t.xml"};
    QByteArray many;
    QByteArrayList first;
    // Five more than are kept, so the expected list is the first MaxSitemaps in file order.
    for (int i = 0; i < RobotsTxt::MaxSitemaps + 5; ++i) {
        const QByteArray url = "https://a.example/s" + QByteArray::number(i) + ".xml";
        many += "Sitemap: " + url + '\n';
        if (i < RobotsTxt::MaxSitemaps)
            first << url;
    }
    QTest::newRow("at most MaxSitemaps") << many << first;
}

void TestRobotsTxt::sitemaps()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArrayList, sitemaps);
    const RobotsTxt robots = RobotsTxt::parse(file, "kestrow");
    QCOMPARE(QByteArrayList(robots.sitemaps().begin(), robots.sitemaps().end()), sitemaps);
}

void TestRobotsTxt::readsOnlyTheFirst512KiB()
{
    QByteArray file = "User-agent: *\n";
    // Filler that matches neither path asked for below. Each line has 35 bytes, so the loop ends
    // less than one line past 500 KiB and leaves room for the inside rule.
    while (file.size() < 500 * 1024)
        file += "Allow: /filler/that/is/long/enough\n";
    file += "Disallow: /inside\n";
    // The padding is a single comment line that ends exactly at MaxParsedBytes, so the whole
    // "Disallow: /outside" line lies beyond what is read.
    file += QByteArray(RobotsTxt::MaxParsedBytes - file.size(), '#') + "\nDisallow: /outside\n";
    const RobotsTxt robots = RobotsTxt::parse(file, "kestrow");
    QVERIFY(!robots.check("/inside").allowed);
    QVERIFY(robots.check("/outside").allowed);
}

void TestRobotsTxt::patternMatches_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("matches");
    QTest::newRow("prefix") << QByteArray("/a") << QByteArray("/ab") << true;
    QTest::newRow("prefix anchored") << QByteArray("/a$") << QByteArray("/ab") << false;
    QTest::newRow("whole anchored") << QByteArray("/a$") << QByteArray("/a") << true;
    QTest::newRow("star matches nothing") << QByteArray("/a*b") << QByteArray("/ab") << true;
    QTest::newRow("pieces in order") << QByteArray("/*b*c") << QByteArray("/xbyc") << true;
    QTest::newRow("pieces out of order") << QByteArray("/*c*b") << QByteArray("/xbyc") << false;
    // The first "ab" is found at 1 and the second at 4, where it also meets the end. Taking the
    // first place found for the last piece is not enough when the pattern is anchored.
    QTest::newRow("later place of a piece") << QByteArray("/*ab*ab$") << QByteArray("/abxab") << true;
    // Two pieces of "aa" need four letters and the path has three.
    QTest::newRow("pieces may not overlap") << QByteArray("/*aa*aa") << QByteArray("/aaa") << false;
    // The "b" is already used by "ab", so nothing is left for the anchored piece, although the
    // path does end in b.
    QTest::newRow("anchored last piece after the others") << QByteArray("/*ab*b$") << QByteArray("/ab") << false;
    QTest::newRow("anchored last piece found late") << QByteArray("/*x*ab$") << QByteArray("/abxab") << true;
    QTest::newRow("star then dollar") << QByteArray("/a*$") << QByteArray("/abc") << true;
    QTest::newRow("stars together") << QByteArray("/**c") << QByteArray("/abc") << true;
    // The search must try overlapping places: it fails at 1 and 2 and succeeds at 3. Jumping past
    // the letters already compared could miss it.
    QTest::newRow("repeating piece") << QByteArray("/*aab") << QByteArray("/aaaab") << true;
    // Only a $ at the end of the pattern is an anchor.
    QTest::newRow("dollar inside is literal") << QByteArray("/a$b") << QByteArray("/a$b") << true;
    QTest::newRow("first piece must begin") << QByteArray("/b*") << QByteArray("/ab") << false;
}

void TestRobotsTxt::patternMatches()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, path);
    QFETCH(bool, matches);
    QCOMPARE(robotsPatternMatches(pattern, path), matches);
}

void TestRobotsTxt::pathologicalPatternStaysFast()
{
    // A matcher that backtracks at each star would try an enormous number of ways to share 4000
    // letters among 200 stars before giving up. No time is measured: such a matcher would show as
    // a run that does not finish.
    const QByteArray file = "User-agent: *\nDisallow: /" + QByteArray(200, '*') + "b$\n";
    const RobotsTxt robots = RobotsTxt::parse(file, "kestrow");
    QVERIFY(robots.check('/' + QByteArray(4000, 'a')).allowed);
    // The same pattern must still match once the path ends in b, so speed may not come from giving
    // up early.
    QVERIFY(!robots.check('/' + QByteArray(4000, 'a') + 'b').allowed);
}

QTEST_GUILESS_MAIN(TestRobotsTxt)
#include "tst_robotstxt.moc"
