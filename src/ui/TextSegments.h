#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// The text of a plain-text box cut into segments, the units it lays out and scrolls by: one per line
// (CR LF, CR and LF each end a line), and a line longer than MaxLength is cut into several, after a
// blank near the cut where there is one. The cuts are for display only; the text stays as it was.
//
// A segment runs from its start to the next segment's start; its content leaves out the line break
// that ends it. The text always has at least one segment, and a text that ends in a line break has an
// empty last segment after it. An edit re-cuts only the lines it touches.
class TextSegments
{
public:
    static constexpr qsizetype MaxLength = 4096;

    TextSegments();

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }

    qsizetype count() const { return qsizetype(m_starts.size()); }
    qsizetype start(qsizetype segment) const { return m_starts[std::size_t(segment)]; }
    qsizetype contentEnd(qsizetype segment) const;
    QStringView content(qsizetype segment) const;
    // The segment a position belongs to: a position at a cut between two segments of one line belongs
    // to the later one, a position inside a line break to the segment it ends.
    qsizetype segmentAt(qsizetype position) const;

    // The position one character before or after position, a line break and a surrogate pair
    // counting as one character; position itself at either end of the text.
    qsizetype previousCharacter(qsizetype position) const;
    qsizetype nextCharacter(qsizetype position) const;
    // position, moved back out of a CR LF pair or a surrogate pair and into the text.
    qsizetype snapped(qsizetype position) const;
    // Whether position starts a line: the start of the text or just after a line break.
    bool startsLine(qsizetype position) const;

    // Replaces length characters at position with insert.
    void replace(qsizetype position, qsizetype length, const QString& insert);

private:
    // The start of the segment after the one that starts at start, or -1 when that one is the last.
    qsizetype nextStart(qsizetype start) const;

    QString m_text;
    std::vector<qsizetype> m_starts;
};
