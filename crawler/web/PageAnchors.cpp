#include "PageAnchors.h"

#include "web/AsciiBytes.h"

#include <QByteArray>
#include <QHashFunctions>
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
    // 32 bits are enough: anchors are compared within one page, where a few thousand at most are kept.
    // The seed is fixed, so hashes made on any thread of the run compare.
    const size_t hash = qHashBits(utf8.data(), size_t(utf8.size()), 0);
    return quint32(hash ^ (quint64(hash) >> 32));
}

std::optional<quint32> fragmentAnchorHash(QByteArrayView fragment)
{
    // A text directive is taken off before the anchor is looked for.
    for (qsizetype colon = fragment.indexOf(':'); colon >= 0; colon = fragment.indexOf(':', colon + 1)) {
        if (fragment.sliced(colon).startsWith(":~:")) {
            fragment = fragment.first(colon);
            break;
        }
    }
    if (fragment.isEmpty() || fragment.startsWith('!'))
        return std::nullopt;
    const auto isTop = [](QByteArrayView bytes) {
        return bytes.size() == 3 && asciiLower(bytes[0]) == 't' && asciiLower(bytes[1]) == 'o' &&
               asciiLower(bytes[2]) == 'p';
    };
    if (!fragment.contains('%')) // most are written as they are: nothing to decode
        return isTop(fragment) ? std::nullopt : std::optional<quint32>(anchorHash(fragment));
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
    return isTop(bytes) ? std::nullopt : std::optional<quint32>(anchorHash(bytes));
}

QByteArrayView fragmentOf(QByteArrayView href)
{
    const qsizetype hash = href.indexOf('#');
    return hash < 0 ? QByteArrayView() : href.sliced(hash + 1);
}
