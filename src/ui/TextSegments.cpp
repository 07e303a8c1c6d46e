#include "TextSegments.h"

#include <algorithm>

namespace {

// How far back from a cut a blank is looked for, so that a cut falls between words where it can.
constexpr qsizetype BlankSearch = 256;

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

} // namespace

TextSegments::TextSegments()
{
    setText(QString());
}

void TextSegments::setText(const QString& text)
{
    m_text = text;
    m_starts.clear();
    m_starts.push_back(0);
    for (qsizetype next = nextStart(0); next >= 0; next = nextStart(next))
        m_starts.push_back(next);
}

qsizetype TextSegments::nextStart(qsizetype start) const
{
    const qsizetype size = m_text.size();
    const qsizetype limit = std::min(size, start + MaxLength);
    // A line break right at the limit still ends this segment: a line of exactly MaxLength is not cut.
    const qsizetype scanEnd = std::min(size, limit + 1);
    const QChar* data = m_text.constData();
    for (qsizetype p = start; p < scanEnd; ++p) {
        if (data[p] == u'\n')
            return p + 1;
        if (data[p] == u'\r')
            return p + 1 < size && data[p + 1] == u'\n' ? p + 2 : p + 1;
    }
    if (limit == size)
        return -1;
    qsizetype cut = limit;
    for (qsizetype p = limit - 1; p > limit - BlankSearch && p > start; --p) {
        if (data[p] == u' ') {
            cut = p + 1;
            break;
        }
    }
    if (data[cut - 1].isHighSurrogate() && data[cut].isLowSurrogate())
        --cut;
    return cut;
}

bool TextSegments::startsLine(qsizetype position) const
{
    if (position == 0)
        return true;
    const QChar before = m_text[position - 1];
    if (!isLineBreak(before))
        return false;
    return !(before == u'\r' && position < m_text.size() && m_text[position] == u'\n');
}

qsizetype TextSegments::contentEnd(qsizetype segment) const
{
    if (segment + 1 == count())
        return m_text.size();
    const qsizetype next = start(segment + 1);
    if (m_text[next - 1] == u'\n')
        return next - 2 >= start(segment) && m_text[next - 2] == u'\r' ? next - 2 : next - 1;
    if (m_text[next - 1] == u'\r')
        return next - 1;
    return next;
}

QStringView TextSegments::content(qsizetype segment) const
{
    const qsizetype from = start(segment);
    return QStringView(m_text).mid(from, contentEnd(segment) - from);
}

qsizetype TextSegments::segmentAt(qsizetype position) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    return qsizetype(after - m_starts.begin()) - 1;
}

qsizetype TextSegments::previousCharacter(qsizetype position) const
{
    if (position <= 0)
        return 0;
    const QChar last = m_text[position - 1];
    if (position >= 2 && ((last == u'\n' && m_text[position - 2] == u'\r') ||
                          (last.isLowSurrogate() && m_text[position - 2].isHighSurrogate())))
        return position - 2;
    return position - 1;
}

qsizetype TextSegments::nextCharacter(qsizetype position) const
{
    const qsizetype size = m_text.size();
    if (position >= size)
        return size;
    const QChar first = m_text[position];
    if (position + 1 < size && ((first == u'\r' && m_text[position + 1] == u'\n') ||
                                (first.isHighSurrogate() && m_text[position + 1].isLowSurrogate())))
        return position + 2;
    return position + 1;
}

qsizetype TextSegments::snapped(qsizetype position) const
{
    if (position <= 0)
        return 0;
    if (position >= m_text.size())
        return m_text.size();
    return previousCharacter(nextCharacter(position));
}

void TextSegments::replace(qsizetype position, qsizetype length, const QString& insert)
{
    // Re-cut from the start of the line before the edit (the character before it may join a line
    // break inserted at it) up to the first line start after the edit, and shift the rest: a line
    // start whose break character lies wholly after the edit is a line start again afterwards.
    qsizetype first = segmentAt(std::max<qsizetype>(position - 1, 0));
    while (!startsLine(start(first)))
        --first;
    qsizetype resume = segmentAt(position + length) + 1;
    while (resume < count() && !startsLine(start(resume)))
        ++resume;

    const qsizetype delta = insert.size() - length;
    m_text.replace(position, length, insert);

    const qsizetype resumeAt = resume < count() ? start(resume) + delta : -1;
    std::vector<qsizetype> recut;
    for (qsizetype next = start(first); next >= 0 && next != resumeAt; next = nextStart(next))
        recut.push_back(next);

    std::for_each(m_starts.begin() + resume, m_starts.end(), [delta](qsizetype& s) { s += delta; });
    m_starts.erase(m_starts.begin() + first, m_starts.begin() + resume);
    m_starts.insert(m_starts.begin() + first, recut.begin(), recut.end());
}
