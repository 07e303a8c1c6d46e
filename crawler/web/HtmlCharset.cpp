/*
 * Turns a page's bytes into UTF-8, decoding them only when the charset settled on is another one;
 * otherwise the body comes back as it is, less a UTF-8 byte order mark.
 */
#include "HtmlCharset.h"

#include "web/AsciiBytes.h"

#include <QStringDecoder>

namespace {

// Takes the first charset= within the first 2048 bytes, whatever tag or text it stands in:
// charset="ISO-8859-1" gives iso-8859-1.
QByteArray sniffMetaCharset(const QByteArray& body)
{
    const QByteArray head = body.left(2048).toLower();
    const qsizetype at = head.indexOf("charset=");
    if (at < 0)
        return {};
    qsizetype begin = at + 8;
    while (begin < head.size() && (head.at(begin) == '"' || head.at(begin) == '\'' || head.at(begin) == ' '))
        ++begin;
    qsizetype end = begin;
    while (end < head.size() && (isAsciiAlnum(head.at(end)) || head.at(end) == '-' || head.at(end) == '_' ||
                                 head.at(end) == ':' || head.at(end) == '.'))
        ++end;
    return head.mid(begin, end - begin);
}

bool isUtf8(const QByteArray& charset)
{
    // An empty name means that no charset was found, and ASCII is a subset of UTF-8, so neither
    // needs decoding.
    return charset.isEmpty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii";
}

QByteArray decoded(const QByteArray& body, const QByteArray& charset)
{
    QStringDecoder decoder(charset.constData());
    // A charset that Qt has no decoder for leaves the bytes as they came.
    if (!decoder.isValid())
        return body;
    return QString(decoder.decode(body)).toUtf8();
}

} // namespace

QByteArray htmlAsUtf8(const QByteArray& body, QByteArray charset)
{
    if (body.startsWith("\xEF\xBB\xBF"))
        return body.mid(3);
    if (body.startsWith("\xFE\xFF"))
        return decoded(body.mid(2), "utf-16be");
    if (body.startsWith("\xFF\xFE"))
        return decoded(body.mid(2), "utf-16le");
    charset = charset.trimmed().toLower();
    if (charset.isEmpty()) {
        charset = sniffMetaCharset(body);
        // This applies to the page's own declaration only; a UTF-16 charset named by the server is
        // decoded.
        if (charset.startsWith("utf-16") || charset == "unicode" || charset == "ucs-2")
            return body;
        if (charset == "x-user-defined")
            charset = "windows-1252";
    }
    return isUtf8(charset) ? body : decoded(body, charset);
}
