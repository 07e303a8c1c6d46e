// The texts the reports share: what a link without text of its own is called, and escaping for
// HTML, XML and JSON that leaves a valid document whatever a crawled site put in the text.
#include "report/ReportText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

// Checks the helpers that turn crawled text into report text, each case being one data row run
// through the real functions. The label cases compare both parts of what linkLabel returns. The
// escaping cases do not compare escaped strings: they put the output into a small JSON or XML
// document, read it back with Qt's parsers and expect the cleaned text. One expected value per row
// thus serves withoutControls, jsonString and xmlEscaped, which must replace the same characters.
class TestReportText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linkLabels_data();
    void linkLabels();
    void escapedTextsParseBack_data();
    void escapedTextsParseBack();
};

void TestReportText::linkLabels_data()
{
    QTest::addColumn<HtmlElement>("element");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("described");
    // The only row where described is false: the label is the anchor's own text. Even alt text
    // counts as described, because the label wraps it in words about the element.
    QTest::newRow("anchor") << HtmlElement::A << QByteArray("Read more") << u"Read more"_s << false;
    QTest::newRow("anchor without text") << HtmlElement::A << QByteArray() << u"<a> without text"_s << true;
    QTest::newRow("link rel") << HtmlElement::Link << QByteArray("prev") << u"<link rel=\"prev\">"_s << true;
    QTest::newRow("link without rel") << HtmlElement::Link << QByteArray() << u"<link>"_s << true;
    // The two bytes c3 a9 are the UTF-8 form of U+00E9, so the label must decode the text as
    // UTF-8.
    QTest::newRow("image with alt") << HtmlElement::Img << QByteArray("Logo \xc3\xa9") << u"<img> alt \"Logo \u00e9\""_s
                                    << true;
    QTest::newRow("image without alt") << HtmlElement::Img << QByteArray() << u"<img> without alt text"_s << true;
    QTest::newRow("area") << HtmlElement::Area << QByteArray("North") << u"<area> alt \"North\""_s << true;
    QTest::newRow("script") << HtmlElement::Script << QByteArray() << u"<script>"_s << true;
    QTest::newRow("iframe") << HtmlElement::Iframe << QByteArray() << u"<iframe>"_s << true;
}

void TestReportText::linkLabels()
{
    QFETCH(HtmlElement, element);
    QFETCH(QByteArray, text);
    QFETCH(QString, label);
    QFETCH(bool, described);
    const LinkLabel made = linkLabel(element, text);
    QCOMPARE(made.text, label);
    QCOMPARE(made.described, described);
}

void TestReportText::escapedTextsParseBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clean"); // what a parser reads back
    const QChar replacement = QChar::ReplacementCharacter;
    QTest::newRow("markup") << u"<b>\"a\" & 'b'</b>"_s << u"<b>\"a\" & 'b'</b>"_s;
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, \x01
    // and b would be read as \x01b. The tab is the one control here that is kept.
    QTest::newRow("controls") << u"a\x01"
                                 "b\x1f\x7f"
                                 "c\td"_s
                              << u"a"_s + replacement + u'b' + replacement + replacement + u"c\td";
    QTest::newRow("C1 control") << u"x\u0085y"_s << u"x"_s + replacement + u'y';
    QTest::newRow("nul") << QString(QChar(u'\0')) + u"z" << QString(replacement) + u'z';
    QTest::newRow("pair kept") << u"\U0001F600!"_s << u"\U0001F600!"_s;
    // Half of the pair above, which is D83D DE00 in UTF-16. Alone, neither half can be encoded as
    // UTF-8.
    QTest::newRow("lone high surrogate") << QString(QChar(0xd83d)) + u"x" << QString(replacement) + u'x';
    QTest::newRow("lone low surrogate") << QString(QChar(0xde00)) << QString(replacement);
    QTest::newRow("not characters") << QString(QChar(0xfffe)) + QChar(0xffff) << QString(replacement) + replacement;
    QTest::newRow("backslash and breaks") << u"a\\b\nc\rd"_s << u"a\\b\nc\rd"_s;
}

void TestReportText::escapedTextsParseBack()
{
    QFETCH(QString, text);
    QFETCH(QString, clean);
    QCOMPARE(withoutControls(text), clean);

    QJsonParseError error;
    // jsonString brings its own quotes, so brackets are enough to make a document.
    const QJsonDocument json = QJsonDocument::fromJson(QString(u'[' + jsonString(text) + u']').toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(json.array().at(0).toString(), clean);

    QXmlStreamReader xml(u"<r a=\""_s + xmlEscaped(text) + u"\">" + xmlEscaped(text) + u"</r>");
    QVERIFY(xml.readNextStartElement());
    // Read before readElementText, which moves the reader on to the end tag.
    const QString attribute = xml.attributes().value(u"a"_s).toString();
    const QString element = xml.readElementText();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // XML parsers turn a bare carriage return into a line feed, so "c\rd" comes back as "c\nd".
    QCOMPARE(element, QString(clean).replace(u'\r', u'\n'));
    // An attribute's line breaks and tabs are read as blanks.
    QCOMPARE(attribute, QString(clean).replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' '));
}

QTEST_GUILESS_MAIN(TestReportText)
#include "tst_reporttext.moc"
