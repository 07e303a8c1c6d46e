#include "ui/TextSegments.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each segment as its content followed by "|" and the line break that ends it, written out.
QStringList describe(const TextSegments& segments)
{
    QStringList out;
    for (qsizetype i = 0; i < segments.count(); ++i) {
        const qsizetype end = i + 1 < segments.count() ? segments.start(i + 1) : segments.size();
        QString line = segments.content(i).toString() + u'|';
        for (QChar c : QStringView(segments.text()).mid(segments.contentEnd(i), end - segments.contentEnd(i)))
            line += c == u'\r' ? u"CR"_s : c == u'\n' ? u"LF"_s : u"?"_s;
        out.append(line);
    }
    return out;
}

QList<qsizetype> startsOf(const TextSegments& segments)
{
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < segments.count(); ++i)
        starts.append(segments.start(i));
    return starts;
}

constexpr qsizetype Max = TextSegments::MaxLength;

} // namespace

class TestTextSegments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cutsAtLineBreaks_data();
    void cutsAtLineBreaks();
    void cutsLongLines();
    void stepsOverLineBreaksAndSurrogatePairs_data();
    void stepsOverLineBreaksAndSurrogatePairs();
    void editsCutLikeAFreshText();
};

void TestTextSegments::cutsAtLineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("segments");

    QTest::newRow("empty") << QString() << QStringList{u"|"_s};
    QTest::newRow("one line") << u"abc"_s << QStringList{u"abc|"_s};
    QTest::newRow("CR LF") << u"a\r\nb"_s << QStringList{u"a|CRLF"_s, u"b|"_s};
    QTest::newRow("CR") << u"a\rb"_s << QStringList{u"a|CR"_s, u"b|"_s};
    QTest::newRow("LF") << u"a\nb"_s << QStringList{u"a|LF"_s, u"b|"_s};
    QTest::newRow("break at the end") << u"a\r\n"_s << QStringList{u"a|CRLF"_s, u"|"_s};
    QTest::newRow("LF CR is two breaks") << u"\n\r"_s << QStringList{u"|LF"_s, u"|CR"_s, u"|"_s};
    QTest::newRow("CR CR LF") << u"a\r\r\nb"_s << QStringList{u"a|CR"_s, u"|CRLF"_s, u"b|"_s};
}

void TestTextSegments::cutsAtLineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, segments);

    TextSegments cut;
    cut.setText(text);
    QCOMPARE(describe(cut), segments);
    QCOMPARE(cut.text(), text);
}

void TestTextSegments::cutsLongLines()
{
    TextSegments cut;
    // Exactly the limit, then a break: not cut.
    cut.setText(QString(Max, u'x') + u"\r\nend"_s);
    QCOMPARE(startsOf(cut), (QList<qsizetype>{0, Max + 2}));

    // No blank: cut at the limit, the rest in further pieces.
    cut.setText(QString(2 * Max + 10, u'x'));
    QCOMPARE(startsOf(cut), (QList<qsizetype>{0, Max, 2 * Max}));
    QCOMPARE(cut.contentEnd(0), Max); // a cut ends no line: nothing is left out

    // A blank near the limit: cut after it.
    cut.setText(QString(Max - 10, u'x') + u' ' + QString(100, u'y'));
    QCOMPARE(startsOf(cut), (QList<qsizetype>{0, Max - 9}));

    // A surrogate pair across the limit stays whole.
    cut.setText(QString(Max - 1, u'x') + u"\U0001F600"_s + u"yz"_s);
    QCOMPARE(startsOf(cut), (QList<qsizetype>{0, Max - 1}));
    QCOMPARE(cut.segmentAt(Max - 1), 1);
    QCOMPARE(cut.segmentAt(Max - 2), 0);
}

void TestTextSegments::stepsOverLineBreaksAndSurrogatePairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("previous");
    QTest::addColumn<qsizetype>("next");
    QTest::addColumn<qsizetype>("snapped");

    QTest::newRow("plain") << u"abc"_s << qsizetype(1) << qsizetype(0) << qsizetype(2) << qsizetype(1);
    QTest::newRow("before CR LF") << u"a\r\nb"_s << qsizetype(1) << qsizetype(0) << qsizetype(3) << qsizetype(1);
    QTest::newRow("after CR LF") << u"a\r\nb"_s << qsizetype(3) << qsizetype(1) << qsizetype(4) << qsizetype(3);
    QTest::newRow("inside CR LF") << u"a\r\nb"_s << qsizetype(2) << qsizetype(1) << qsizetype(3) << qsizetype(1);
    QTest::newRow("lone CR") << u"a\rb"_s << qsizetype(2) << qsizetype(1) << qsizetype(3) << qsizetype(2);
    QTest::newRow("after a pair") << u"a\U0001F600b"_s << qsizetype(3) << qsizetype(1) << qsizetype(4) << qsizetype(3);
    QTest::newRow("inside a pair") << u"a\U0001F600b"_s << qsizetype(2) << qsizetype(1) << qsizetype(3) << qsizetype(1);
    QTest::newRow("start") << u"ab"_s << qsizetype(0) << qsizetype(0) << qsizetype(1) << qsizetype(0);
    QTest::newRow("end") << u"ab"_s << qsizetype(2) << qsizetype(1) << qsizetype(2) << qsizetype(2);
}

void TestTextSegments::stepsOverLineBreaksAndSurrogatePairs()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, position);

    TextSegments segments;
    segments.setText(text);
    QTEST(segments.previousCharacter(position), "previous");
    QTEST(segments.nextCharacter(position), "next");
    QTEST(segments.snapped(position), "snapped");
}

void TestTextSegments::editsCutLikeAFreshText()
{
    // Random edits on text with every kind of line break and long lines with and without blanks;
    // after each, the segments must be exactly those of the same text cut afresh. Most edits fall at
    // or just after a segment start, where a line break can join one before it and a blank or a break
    // can move the cut that ended the segment before.
    static const QStringList pieces = {
        u"\r"_s,
        u"\n"_s,
        u"\r\n"_s,
        u" "_s,
        u"word "_s,
        u"x"_s,
        u"\U0001F600"_s,
        QString(Max - 3, u'a'),
        QString(Max / 2, u'b') + u' ' + QString(Max / 2, u'c'),
        QString(3 * Max + 7, u'd'),
    };
    const auto somePieces = [&](QRandomGenerator& random, int count) {
        QString out;
        for (int n = 0; n < count; ++n)
            out += pieces.at(random.bounded(qsizetype(pieces.size())));
        return out;
    };
    QRandomGenerator random(7);
    QString text = somePieces(random, 40);
    TextSegments edited;
    edited.setText(text);

    for (int step = 0; step < 1500; ++step) {
        qsizetype position = random.bounded(edited.size() + 1);
        if (random.bounded(4) != 0) {
            const int reach = random.bounded(2) == 0 ? 3 : 300;
            const qsizetype near = edited.start(random.bounded(edited.count())) + random.bounded(-2, reach);
            position = std::clamp<qsizetype>(near, 0, edited.size());
        }
        const qsizetype longest = std::min<qsizetype>(edited.size() - position, 3 * Max);
        const qsizetype length =
            random.bounded(4) == 0 ? random.bounded(longest + 1) : random.bounded(std::min<qsizetype>(longest, 3) + 1);
        const QString insert = somePieces(random, random.bounded(3));
        edited.replace(position, length, insert);
        text.replace(position, length, insert);

        TextSegments fresh;
        fresh.setText(text);
        QCOMPARE(edited.text(), text);
        QCOMPARE(startsOf(edited), startsOf(fresh));
    }
}

QTEST_GUILESS_MAIN(TestTextSegments)
#include "tst_textsegments.moc"
