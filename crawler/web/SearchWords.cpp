#include "SearchWords.h"

#include <QSet>

namespace {

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

QString snippetOf(const QString& text)
{
    if (text.size() <= SnippetLength)
        return text;
    qsizetype cut = text.lastIndexOf(u' ', SnippetLength);
    if (cut < SnippetLength / 2)
        cut = SnippetLength;
    return text.left(cut) + u'\u2026';
}

} // namespace

PageWords pageWords(const QString& text)
{
    PageWords result;
    result.snippet = snippetOf(text);
    QSet<QString> seen;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty() && result.words.size() < MaxWords) {
            const QString lower = word.left(MaxWordLength).toLower();
            if (!seen.contains(lower)) {
                seen.insert(lower);
                result.words.append(lower);
            }
        }
        word.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        if (isWordCharacter(c))
            word += QStringView(text).mid(i, units);
        else
            flush();
        i += units - 1;
    }
    flush();
    return result;
}
