// Word shingles of a page's text: resemblance, case folding, short and huge texts, and the missing-page
// verdict against a host's "not found" template that echoes the path it was asked by.
#include "web/TextSimilarity.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString ProbePath = u"/kestrow-1f2e3d4c5b6a7980-missing"_s;
const QString PagePath = u"/events/2024/spring-reading-list.html"_s;

// The text of a page of a small bookshop's site: its navigation and footer around the content.
QString inTemplate(const QString& content)
{
    return u"Harbour Books Home Catalogue New titles Events About us Search the catalogue "_s + content +
           u" Opening hours Monday to Saturday 9 to 18 Harbour Books 12 Quay Street Falmouth Newsletter "
           u"Privacy Accessibility Terms of sale"_s;
}

// What some of the site's pages show beside their content.
const QString Sidebar = u"Browse by subject Art and design Biography Children's books Cookery Crime and thrillers "
                        u"Fantasy Gardening History Local interest Maritime Poetry Science fiction Travel Young "
                        u"adults Gift vouchers Book clubs Signed copies Second-hand and antiquarian Staff picks Prize "
                        u"winners Coming soon Events calendar Author talks Story time "_s;

QString notFoundPage(const QString& shown)
{
    return inTemplate(u"Page not found. The page "_s + shown + u" you asked for does not exist. Go back home."_s);
}

// n distinct words, from the first.
QString numberedWords(qsizetype first, qsizetype n)
{
    QString text;
    for (qsizetype i = first; i < first + n; ++i)
        text += u"word"_s + QString::number(i) + u' ';
    return text;
}

} // namespace

class TestTextSimilarity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resemblance_data();
    void resemblance();
    void missingPage_data();
    void missingPage();
    void hugeTextKeepsABoundedSketch();
};

void TestTextSimilarity::resemblance_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<double>("expected");

    const QString ten = u"one two three four five six seven eight nine ten"_s;
    const double k = double(TextShingles::ShingleWords);
    QTest::newRow("same text") << ten << ten << 1.0;
    // Of 10 - k + 1 shingles each, all but the last are shared.
    QTest::newRow("last word changed") << ten << u"one two three four five six seven eight nine eleven"_s
                                       << (10 - k) / (10 - k + 2);
    QTest::newRow("order counts") << ten << u"ten nine eight seven six five four three two one"_s << 0.0;
    QTest::newRow("case, blanks and punctuation ignored")
        << u"Hello, World! How are   you?"_s << u"hello world how-are you"_s << 1.0;
    QTest::newRow("non-ASCII case folded")
        << u"ÄRGER ÜBER DAS ÖL IN ΣΟΦΙΑ ΚΑΙ ΓΝΩΣΙΣ"_s << u"ärger über das öl in σοφια και γνωσις"_s << 1.0;
    QTest::newRow("case folded outside the BMP") << u"\U00010400\U00010401 \U00010402 word \U00010403"_s
                                                 << u"\U00010428\U00010429 \U0001042A word \U0001042B"_s << 1.0;
    QTest::newRow("letters outside the BMP are words")
        << u"\U00010428 the end of it"_s << u"\U00010429 the end of it"_s << (5 - k) / (5 - k + 2);
    QTest::newRow("marks belong to the word")
        << u"cafe\u0301 noir tout de suite"_s << u"cafe noir tout de suite"_s << (5 - k) / (5 - k + 2);
    QTest::newRow("fewer words than a shingle") << u"Not found"_s << u"NOT FOUND."_s << 1.0;
    QTest::newRow("fewer words than a shingle, other words") << u"Not found"_s << u"Not here"_s << 0.0;
    QTest::newRow("short against longer") << u"Not found"_s << u"Not found on this server"_s << 0.0;
    QTest::newRow("both empty") << QString() << QString() << 0.0;
    QTest::newRow("no words at all") << u"... --- !!!"_s << u"... --- !!!"_s << 0.0;
    QTest::newRow("one empty") << QString() << ten << 0.0;
}

void TestTextSimilarity::resemblance()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(double, expected);
    const TextShingles first = TextShingles::of(a);
    const TextShingles second = TextShingles::of(b);
    QCOMPARE(first.resemblance(second), expected);
    QCOMPARE(second.resemblance(first), expected);
}

void TestTextSimilarity::missingPage_data()
{
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("probePath");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("pagePath");
    QTest::addColumn<bool>("missing");

    const QString probe = notFoundPage(ProbePath);
    QTest::newRow("template echoing the path") << probe << ProbePath << notFoundPage(PagePath) << PagePath << true;
    const QString site = u"https://books.example"_s;
    QTest::newRow("template echoing the whole address twice")
        << inTemplate(u"Sorry, "_s + site + ProbePath + u" is not here. Nothing is at "_s + site + ProbePath)
        << ProbePath << inTemplate(u"Sorry, "_s + site + PagePath + u" is not here. Nothing is at "_s + site + PagePath)
        << PagePath << true;
    QTest::newRow("template with a query")
        << probe << ProbePath << notFoundPage(u"/search?q=first editions"_s) << u"/search?q=first editions"_s << true;
    // Without the paths, the words of two echoed paths are as many differences as any other words.
    QTest::newRow("paths not given") << probe << QString() << notFoundPage(PagePath) << QString() << false;
    QTest::newRow("short real page") << probe << ProbePath
                                     << inTemplate(u"Contact us. Write to the shop or call 01326 555 0199 during "
                                                   u"opening hours."_s)
                                     << u"/about/contact.html"_s << false;
    QTest::newRow("real stub that shows its path")
        << probe << ProbePath << inTemplate(u"Spring reading list. "_s + PagePath + u" will list our picks soon."_s)
        << PagePath << false;
    // One changing word more weighs less in a longer template, and a page's own content more.
    const QString probeWithSidebar =
        inTemplate(Sidebar + u"Page not found. Nothing is at "_s + ProbePath + u". Request 8f3a2c1d."_s);
    QTest::newRow("template with a request number, long navigation")
        << probeWithSidebar << ProbePath
        << inTemplate(Sidebar + u"Page not found. Nothing is at "_s + PagePath + u". Request 77b9e0aa."_s) << PagePath
        << true;
    QTest::newRow("short real page, long navigation")
        << probeWithSidebar << ProbePath
        << inTemplate(Sidebar + u"Contact us. Write to the shop or call 01326 555 0199 during opening hours."_s)
        << u"/about/contact.html"_s << false;
    QTest::newRow("probe answer with no text") << QString() << ProbePath << QString() << PagePath << false;
    QTest::newRow("page with no text") << probe << ProbePath << QString() << PagePath << false;
    QTest::newRow("page is the template alone") << probe << ProbePath << inTemplate(QString()) << PagePath << false;
}

void TestTextSimilarity::missingPage()
{
    QFETCH(QString, probe);
    QFETCH(QString, probePath);
    QFETCH(QString, page);
    QFETCH(QString, pagePath);
    QFETCH(bool, missing);
    QCOMPARE(looksLikeSameMissingPage(TextShingles::of(probe, probePath), TextShingles::of(page, pagePath)), missing);
}

void TestTextSimilarity::hugeTextKeepsABoundedSketch()
{
    const qsizetype words = 40'000;
    const TextShingles huge = TextShingles::of(numberedWords(0, words));
    QCOMPARE(huge.words(), words);
    QCOMPARE(huge.shingleCount(), TextShingles::MaxShingles);
    QCOMPARE(huge.resemblance(huge), 1.0);
    QCOMPARE(huge.resemblance(TextShingles::of(numberedWords(0, words))), 1.0);

    // The estimate from the sketches, against the exact share of shingles: for texts of one length
    // whose words are shifted by a quarter, and for a text against its first half, where only the
    // smaller hashes of the longer one are a fair sample of both. Its standard error is under 0.016.
    const struct
    {
        TextShingles other;
        double exact;
    } estimates[] = {
        {TextShingles::of(numberedWords(words / 4, words)), 29'998.0 / 49'998.0},
        {TextShingles::of(numberedWords(0, words / 2)), 19'998.0 / 39'998.0},
    };
    for (const auto& [other, exact] : estimates) {
        const double estimate = huge.resemblance(other);
        QVERIFY2(qAbs(estimate - exact) < 0.05, qPrintable(QString::number(estimate)));
        QCOMPARE(other.resemblance(huge), estimate);
    }

    // A long page that opens with the host's "not found" template is a real page.
    const TextShingles probe = TextShingles::of(notFoundPage(ProbePath), ProbePath);
    const TextShingles page = TextShingles::of(QString(notFoundPage(PagePath) + numberedWords(0, words)), PagePath);
    QVERIFY(!looksLikeSameMissingPage(probe, page));
    QVERIFY(looksLikeSameMissingPage(probe, TextShingles::of(notFoundPage(PagePath), PagePath)));
}

QTEST_GUILESS_MAIN(TestTextSimilarity)
#include "tst_textsimilarity.moc"
