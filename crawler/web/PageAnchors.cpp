#include "PageAnchors.h"

#include "web/AsciiBytes.h"

#include <QByteArray>
#include <QVarLengthArray>

namespace {

int hexValue(char c)
{
    if (isAsciiDigit(c))
        return c - '0';
    const char lower = asciiLower(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

} // namespace

quint32 anchorHash(QByteArrayView utf8)
{
    // FNV-1a, 32 bits: anchors are compared within one page, where a few thousand at most are kept.
    quint32 hash = 2166136261u;
    for (const char c : utf8) {
        hash ^= uchar(c);
        hash *= 16777619u;
    }
    return hash;
}

std::optional<quint32> fragmentAnchorHash(QByteArrayView fragment)
{
    // A text directive is taken off before the anchor is looked for.
    if (const qsizetype directive = fragment.indexOf(":~:"); directive >= 0)
        fragment = fragment.first(directive);
    if (fragment.isEmpty() || fragment.startsWith('!'))
        return std::nullopt;
    QVarLengthArray<char, 256> decoded;
    for (qsizetype i = 0; i < fragment.size(); ++i) {
        const int high = fragment[i] == '%' && i + 2 < fragment.size() ? hexValue(fragment[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(fragment[i + 2]) : -1;
        if (low >= 0) {
            decoded.append(char(high * 16 + low));
            i += 2;
        } else {
            decoded.append(fragment[i]);
        }
    }
    const QByteArrayView bytes(decoded.data(), decoded.size());
    if (bytes.size() == 3 && asciiLower(bytes[0]) == 't' && asciiLower(bytes[1]) == 'o' && asciiLower(bytes[2]) == 'p')
        return std::nullopt;
    return anchorHash(bytes);
}

QByteArrayView fragmentOf(QByteArrayView href)
{
    const qsizetype hash = href.indexOf('#');
    return hash < 0 ? QByteArrayView() : href.sliced(hash + 1);
}
