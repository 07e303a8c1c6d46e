#include "ShownUrl.h"

#include <optional>
#include <utility>

namespace {

constexpr char Mask[] = "***";

char16_t codeAt(QByteArrayView text, qsizetype i)
{
    return uchar(text.at(i));
}

char16_t codeAt(const QByteArray& text, qsizetype i)
{
    return uchar(text.at(i));
}

char16_t codeAt(const QString& text, qsizetype i)
{
    return text.at(i).unicode();
}

bool isAsciiLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where the password of url lies: from after the first ":" of its user information to the "@" that
// ends it. Nothing when the URL has no authority or its user information no ":".
template <typename Text> std::optional<std::pair<qsizetype, qsizetype>> passwordSpan(const Text& url)
{
    const qsizetype size = url.size();
    const auto at = [&url](qsizetype i) { return codeAt(url, i); };
    qsizetype i = 0;
    while (i < size && at(i) <= ' ') // leading blanks and controls, as a browser skips them
        ++i;
    if (i < size && isAsciiLetter(at(i))) { // a scheme, then "//"
        qsizetype j = i + 1;
        while (j < size &&
               (isAsciiLetter(at(j)) || (at(j) >= '0' && at(j) <= '9') || at(j) == '+' || at(j) == '-' || at(j) == '.'))
            ++j;
        if (j < size && at(j) == ':')
            i = j + 1;
    }
    const auto isSlash = [&](qsizetype k) { return k < size && (at(k) == '/' || at(k) == '\\'); };
    if (!isSlash(i) || !isSlash(i + 1))
        return std::nullopt;
    const qsizetype begin = i + 2;
    qsizetype end = begin;
    while (end < size && at(end) != '/' && at(end) != '\\' && at(end) != '?' && at(end) != '#')
        ++end;
    qsizetype userEnd = -1; // the last "@" of the authority
    for (qsizetype k = begin; k < end; ++k) {
        if (at(k) == '@')
            userEnd = k;
    }
    for (qsizetype k = begin; k < userEnd; ++k) {
        if (at(k) == ':')
            return std::make_pair(k + 1, userEnd);
    }
    return std::nullopt;
}

} // namespace

QByteArray shownUrl(const QByteArray& url)
{
    // The reports show every link of every page: most URLs have no "@", found by one fast search.
    if (!url.contains('@'))
        return url;
    const auto span = passwordSpan(url);
    if (!span)
        return url;
    return url.first(span->first) + Mask + url.sliced(span->second);
}

QByteArray shownUrlStart(QByteArrayView url, qsizetype bytes)
{
    const auto span = passwordSpan(url);
    if (!span || span->first >= bytes)
        return url.first(qMin(url.size(), bytes)).toByteArray();
    QByteArray start = url.first(span->first).toByteArray() + Mask;
    start += url.sliced(span->second).first(qMin(url.size() - span->second, qMax<qsizetype>(0, bytes - start.size())));
    return start.first(qMin(start.size(), bytes));
}

QString shownUrl(const QString& url)
{
    if (!url.contains(u'@'))
        return url;
    const auto span = passwordSpan(url);
    if (!span)
        return url;
    return url.first(span->first) + QLatin1StringView(Mask) + url.sliced(span->second);
}
