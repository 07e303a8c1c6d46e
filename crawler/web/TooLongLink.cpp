#include "TooLongLink.h"

#include "web/AsciiBytes.h"
#include "web/CharacterReferences.h"
#include "web/ShownUrl.h"

#include <QUrl>

#include <algorithm>

namespace {

// The byte that the escape ending at end ("%C3" before end) stands for, or -1 when none ends there.
int escapedByteBefore(const QByteArray& text, qsizetype end)
{
    if (end < 3 || text.at(end - 3) != '%')
        return -1;
    const int high = hexDigitValue(text.at(end - 2));
    const int low = hexDigitValue(text.at(end - 1));
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Where to cut an encoded URL at most at bytes: not inside an escape, nor inside the escapes of one
// UTF-8 character.
qsizetype cutBefore(const QByteArray& text, qsizetype bytes)
{
    qsizetype cut = bytes;
    const qsizetype escape = text.lastIndexOf('%', cut - 1);
    if (escape >= 0 && escape > cut - 3)
        cut = escape;
    qsizetype end = cut;
    int continuations = 0;
    for (int byte = escapedByteBefore(text, end); byte >= 0x80 && byte < 0xc0; byte = escapedByteBefore(text, end)) {
        end -= 3;
        ++continuations;
    }
    const int lead = escapedByteBefore(text, end);
    if (lead >= 0xc0 && continuations < (lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1))
        cut = end - 3; // the character is not whole: all of it goes
    return cut;
}

} // namespace

std::optional<TooLongLink> tooLongLink(const QByteArray& page, const QString& baseHref, QByteArrayView written,
                                       const UrlRules& rules)
{
    // Enough of the start to resolve it: references and a masked password may shorten it.
    const QByteArray start = shownUrlStart(written, 4 * TooLongLinkShown);
    QByteArray decoded;
    appendHtmlDecoded(decoded, start.constData(), start.constData() + start.size(), true);
    const std::optional<QUrl> url =
        resolveLink(QUrl::fromEncoded(page), baseHref, QString::fromUtf8(decoded), {true, rules.caseSensitive});
    if (!url)
        return std::nullopt;
    QByteArray text = shownUrl(url->toEncoded(QUrl::FullyEncoded));
    if (text.size() > TooLongLinkShown)
        text.truncate(cutBefore(text, TooLongLinkShown));
    TooLongLink link;
    link.characters = std::count_if(written.begin(), written.end(), [](char c) { return (uchar(c) & 0xc0) != 0x80; });
    link.text = text + "... [" + QByteArray::number(link.characters) + " characters]";
    return link;
}
