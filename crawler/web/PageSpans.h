#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The places in a page that its local copy changes, recorded while the page is read so that the copy
// is rewritten from them without reading the page again. Offsets are into the page as UTF-8.
enum class SpanUse : quint8
{
    Link,           // a link attribute's value as written, quotes included
    Base,           // the first <base href>'s value as written: what the page's links are read against
    Remove,         // an attribute, name to value, to take out
    Charset,        // a <meta charset> value, to declare UTF-8
    ContentType,    // the content of <meta http-equiv=content-type>, to declare UTF-8
    StyleAttribute, // a style attribute's value as written
    StyleText,      // the text of a <style> element
};

struct PageSpan
{
    quint32 begin = 0;
    quint32 end = 0;
    SpanUse use = SpanUse::Link;
};

// Pages this long or longer get no spans: offsets are 32 bits.
constexpr qsizetype MaxSpannedPage = qsizetype(0xFFFFFFFFu);

// The spans as stored beside a staged copy, for a page of pageSize bytes.
QByteArray encodePageSpans(const std::vector<PageSpan>& spans, qsizetype pageSize);
// The spans stored by encodePageSpans, or nothing when they are not those of a page of pageSize bytes.
std::optional<std::vector<PageSpan>> decodePageSpans(const QByteArray& stored, qsizetype pageSize);

// Where the spans of the copy staged at copyPath are stored.
inline QString pageSpansPath(const QString& copyPath)
{
    return copyPath + QStringLiteral(".spans");
}
