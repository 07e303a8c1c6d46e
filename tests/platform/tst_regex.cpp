/*
 * Checks regexTest and regexReplace against tables of text, pattern and flags, many rows being
 * cases where regex dialects differ. A result carries its own error state, so the table tests
 * check ok() before they compare the match or the text. Malformed patterns must come back as
 * errors from both functions. The last two tests use patterns that are costly to run and accept an
 * error as the outcome, but not a hang or a crash.
 */
#include "platform/EcmaRegex.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Expected results are what ECMAScript's RegExp gives for the same text, pattern and flags.
class TestRegex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testMatchesLikeEcmaScript_data();
    void testMatchesLikeEcmaScript();
    void replaceMatchesLikeEcmaScript_data();
    void replaceMatchesLikeEcmaScript();
    void patternErrorsAreResultsNotCrashes_data();
    void patternErrorsAreResultsNotCrashes();
    void runawayBacktrackingStopsWithAnError();
    void deepRepetitionOnLongTextNeverCrashes();
};

void TestRegex::testMatchesLikeEcmaScript_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("expected");

    // Blanks, if any, and then an opening bracket at the start of the text. Since \s also covers
    // tabs and line feeds, "\n[x" matches, while "x [y" doesn't.
    const QString settingLine = u"^\\s*\\["_s;
    QTest::newRow("setting line") << u"[ProjectName] = x"_s << settingLine << true << true;
    QTest::newRow("blanks before bracket") << u"   [x"_s << settingLine << true << true;
    QTest::newRow("tab before bracket") << u"\t[x"_s << settingLine << true << true;
    QTest::newRow("line feed before bracket") << u"\n[x"_s << settingLine << true << true;
    QTest::newRow("header line") << u"#Kestrow 3.2"_s << settingLine << true << false;
    QTest::newRow("bracket later in line") << u"x [y"_s << settingLine << true << false;
    QTest::newRow("empty text") << QString() << settingLine << true << false;
    // Without a multiline flag the caret doesn't match after a line feed, so the b on the second
    // line isn't found.
    QTest::newRow("caret only at start of text") << u"a\nb"_s << u"^b"_s << false << false;
    // Perl-style engines by default let $ match before a final line feed as well; ECMAScript
    // doesn't.
    QTest::newRow("dollar only at very end") << u"a\n"_s << u"a$"_s << false << false;
    QTest::newRow("ignore case") << u"ABC"_s << u"abc"_s << true << true;
    QTest::newRow("case matters without flag") << u"ABC"_s << u"abc"_s << false << false;
    QTest::newRow("ignore case beyond ASCII") << u"\u00c9"_s << u"\u00e9"_s << true << true;
    QTest::newRow("word class is ASCII") << u"\u00e9"_s << u"\\w"_s << false << false;
    // ECMAScript's dot stops at line feed, carriage return, U+2028 and U+2029, not at the line
    // feed alone.
    QTest::newRow("dot excludes CR") << u"a\rc"_s << u"a.c"_s << false << false;
    // Perl-style syntax takes a ] right after the [ as a member of the class, which would leave
    // this pattern unclosed. In ECMAScript the class is complete and empty.
    QTest::newRow("empty class matches nothing") << u"x"_s << u"[]"_s << false << false;
    QTest::newRow("negated empty class matches anything") << u"\n"_s << u"[^]"_s << false << true;
    QTest::newRow("unicode escape") << u"A"_s << u"\\u0041"_s << false << true;
    QTest::newRow("hex escape") << u"A"_s << u"\\x41"_s << false << true;
    QTest::newRow("space class holds no-break space") << u"a\u00a0b"_s << u"^a\\sb$"_s << false << true;
    QTest::newRow("space class holds line separator") << u"\u2028"_s << u"^\\s$"_s << false << true;
    // U+FEFF counts as white space in ECMAScript, though it lacks Unicode's White_Space property.
    // This row also puts \s inside a class.
    QTest::newRow("space class holds byte-order mark") << u"\ufeff"_s << u"^[\\s]$"_s << false << true;
    QTest::newRow("non-space excludes no-break space") << u"\u00a0"_s << u"\\S"_s << false << false;
    QTest::newRow("negated space class") << u"\u3000"_s << u"[^\\s]"_s << false << false;
    // QString stores this character as two UTF-16 units, yet a single \S between the anchors has
    // to take both.
    QTest::newRow("a code point beyond U+FFFF is one character") << u"\U0001F600"_s << u"^\\S$"_s << false << true;
    // After a class escape such as \s the hyphen can't form a range, so it stands for itself.
    QTest::newRow("hyphen after space in class") << u"-"_s << u"^[\\s-]$"_s << false << true;
    QTest::newRow("dot excludes line separator") << u"a\u2029c"_s << u"a.c"_s << false << false;
    QTest::newRow("escaped dot is a full stop") << u"a.c"_s << u"^a\\.c$"_s << false << true;
    QTest::newRow("dot in class is a full stop") << u"abc"_s << u"[.]"_s << false << false;
    // Group 1 takes no part in matching "b". In ECMAScript \1 then matches the empty string; in
    // Perl-style engines it would fail.
    QTest::newRow("unset back-reference matches empty") << u"b"_s << u"(a)?\\1b"_s << false << true;
}

void TestRegex::testMatchesLikeEcmaScript()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, ignoreCase);
    QFETCH(bool, expected);

    const RegexTestResult result = regexTest(text, pattern, ignoreCase);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.matched, expected);
}

void TestRegex::replaceMatchesLikeEcmaScript_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("global");
    QTest::addColumn<QString>("expected");

    // Each long class holds both \w and \W, so it matches any character, line breaks included. The
    // two runs swallow everything around the sentence, and replacing the match with $1 leaves only
    // what follows the project's name, up to the full stop.
    const QString summary = u"[\\s|\\w|\\W|\\S]+Crawl of project [^\\s]+ ([^\\.]+)\\.[\\s|\\w|\\W|\\S]+"_s;
    QTest::newRow("log summary") << u"Starting crawl\r\nCrawl of project shop finished in 95 seconds.\r\nDone\r\n"_s
                                 << u"$1"_s << summary << true << u"finished in 95 seconds"_s;
    // The leading run is greedy and gives back only as much as it must, so it settles on the last
    // "Crawl of project".
    QTest::newRow("log summary, last sentence wins")
        << u"x Crawl of project a 1 second.\r\nCrawl of project b 2 seconds.\r\n"_s << u"$1"_s << summary << true
        << u"2 seconds"_s;
    // x* matches the empty string at positions 0, 1, 2 and 3, and the search must step on by one
    // character after each, which gives four hyphens around three letters.
    QTest::newRow("empty matches advance") << u"abc"_s << u"-"_s << u"x*"_s << true << u"-a-b-c-"_s;
    // After an empty match the search moves on; trying again at the same place for a longer match
    // would consume the letters and lose them from the result.
    QTest::newRow("lazy empty matches advance") << u"aaa"_s << u"-"_s << u"a*?"_s << true << u"-a-a-a-"_s;
    QTest::newRow("groups swapped") << u"John Smith"_s << u"$2, $1"_s << u"(\\w+)\\s(\\w+)"_s << false
                                    << u"Smith, John"_s;
    QTest::newRow("dollar dollar") << u"abc"_s << u"$$"_s << u"b"_s << false << u"a$c"_s;
    QTest::newRow("whole match") << u"abc"_s << u"$&$&"_s << u"b"_s << false << u"abbc"_s;
    // $` stands for the text before the match, here "a", so the b turns into a second a.
    QTest::newRow("before match") << u"abc"_s << u"$`"_s << u"b"_s << false << u"aac"_s;
    QTest::newRow("after match") << u"abc"_s << u"$'"_s << u"b"_s << false << u"acc"_s;
    QTest::newRow("missing group is literal") << u"abc"_s << u"$3"_s << u"(b)"_s << false << u"a$3c"_s;
    QTest::newRow("two-digit group 01") << u"abc"_s << u"$01"_s << u"(b)"_s << false << u"abc"_s;
    // There is no group 10, so this reads as $1 followed by a literal 0: "a", "b0", "c".
    QTest::newRow("two digits fall back to one") << u"abc"_s << u"$10"_s << u"(b)"_s << false << u"ab0c"_s;
    QTest::newRow("unset group is empty") << u"abc"_s << u"[$1]"_s << u"(x)?b"_s << false << u"a[]c"_s;
    QTest::newRow("named group") << u"abc"_s << u"<$<n>>"_s << u"(?<n>b)"_s << false << u"a<b>c"_s;
    // $< is special only if the pattern has a named group; without one the replacement is copied
    // as it stands.
    QTest::newRow("no named groups: literal") << u"abc"_s << u"<$<n>>"_s << u"(b)"_s << false << u"a<$<n>>c"_s;
    QTest::newRow("first match only") << u"aXbXc"_s << u"-"_s << u"x"_s << false << u"a-bXc"_s;
    QTest::newRow("every match") << u"aXbXc"_s << u"-"_s << u"x"_s << true << u"a-b-c"_s;
    QTest::newRow("no match leaves text") << u"a\nb"_s << u"$1"_s << u"z([^\\.]+)"_s << true << u"a\nb"_s;
}

void TestRegex::replaceMatchesLikeEcmaScript()
{
    QFETCH(QString, text);
    QFETCH(QString, replacement);
    QFETCH(QString, pattern);
    QFETCH(bool, global);
    QFETCH(QString, expected);

    // Case is ignored in every row, which is why the pattern x finds the capital X in "aXbXc".
    const RegexReplaceResult result = regexReplace(text, replacement, pattern, true, global);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.text, expected);
}

void TestRegex::patternErrorsAreResultsNotCrashes_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::newRow("open group") << u"("_s;
    QTest::newRow("bad range") << u"[z-a]"_s;
    QTest::newRow("reversed quantifier") << u"a{2,1}"_s;
    QTest::newRow("nothing to repeat") << u"*a"_s;
    QTest::newRow("trailing backslash") << u"a\\"_s;
}

void TestRegex::patternErrorsAreResultsNotCrashes()
{
    QFETCH(QString, pattern);
    const RegexTestResult test = regexTest(u"abc"_s, pattern, true);
    QVERIFY(!test.ok());
    QVERIFY(!test.matched);
    const RegexReplaceResult replace = regexReplace(u"abc"_s, u"$1"_s, pattern, true, true);
    QVERIFY(!replace.ok());
    // A failed replacement gives empty text, not the input, unlike a pattern that finds nothing.
    // Callers must check ok() before they use the text.
    QVERIFY(replace.text.isEmpty());
}

void TestRegex::runawayBacktrackingStopsWithAnError()
{
    // Nested quantifiers on a text that almost matches backtrack exponentially.
    const QString text = QString(40, u'a') + u'!';
    // Forty letters can be split into runs in 2^39 ways, and the final ! makes each of them fail.
    // The search has to end in an error, since a plain "no match" would hide that it was cut
    // short.
    const RegexTestResult test = regexTest(text, u"^(a+)+$"_s, false);
    QVERIFY(!test.ok());
    QVERIFY(!test.matched);
    // Splitting 40 letters into ones and twos still allows over 165 million ways, so the replacing
    // function meets the same kind of growth.
    const RegexReplaceResult replace = regexReplace(text, u"x"_s, u"(a|aa)+$"_s, false, true);
    QVERIFY(!replace.ok());
}

void TestRegex::deepRepetitionOnLongTextNeverCrashes()
{
    // A group repeated once per character: engines that recurse per repetition overflow the stack.
    const QString text = QString(2'000'000, u'a') + u'c';
    const RegexTestResult result = regexTest(text, u"(a|b)*c"_s, false);
    // The text does match, so a match and a reported error both pass. What fails is a "no match"
    // without an error.
    QVERIFY(!result.ok() || result.matched);
}

QTEST_GUILESS_MAIN(TestRegex)
#include "tst_regex.moc"
