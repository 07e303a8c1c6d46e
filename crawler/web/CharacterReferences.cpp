/*
 * Replaces the character references in a stretch of UTF-8 HTML in one forward pass.
 * appendHtmlDecoded copies runs of ordinary bytes whole and stops at an ampersand, NUL or CR; an
 * ampersand goes to decodeReference, which computes numeric references itself and finds named ones
 * by binary search in a table. needsHtmlDecoding tests for the same three bytes, so the two must
 * change together.
 */
#include "CharacterReferences.h"

#include "web/AsciiBytes.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

struct NamedReference
{
    const char* name;
    char32_t first;
    char32_t second;
    bool legacy; // also recognised without its ";"
};

// Must stay sorted by name in byte order, without the ampersand or semicolon: findNamed uses
// lower_bound and would miss an entry out of place.
constexpr NamedReference namedReferences[] = {
#include "web/NamedCharacterReferences.inc"
};

constexpr qsizetype LongestName = 32;

// What numeric references to 0x80..0x9f stand for: the windows-1252 characters at those bytes.
constexpr char16_t windows1252[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
};

// Writes c as one to four UTF-8 bytes: 0xE9 gives 0xC0|3 and 0x80|0x29, that is C3 A9.
void appendCodePoint(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

const NamedReference* findNamed(std::string_view name)
{
    const auto* end = std::end(namedReferences);
    const auto* found =
        std::lower_bound(std::begin(namedReferences), end, name, [](const NamedReference& entry, std::string_view key) {
            return std::string_view(entry.name) < key;
        });
    return found != end && std::string_view(found->name) == name ? found : nullptr;
}

// Decodes the reference at at[0] == '&'; returns the bytes it takes, or 0 when it is none.
qsizetype decodeReference(QByteArray& out, const char* at, const char* end, bool inAttribute)
{
    const char* p = at + 1;
    if (p < end && *p == '#') {
        ++p;
        const bool hex = p < end && (*p == 'x' || *p == 'X');
        if (hex)
            ++p;
        const char* digits = p;
        char32_t value = 0;
        // Capping at 0x110000, one past the last code point, keeps a long run of digits from
        // wrapping round to a valid value, while the loop still consumes them all.
        for (; p < end && (hex ? hexDigitValue(*p) >= 0 : (*p >= '0' && *p <= '9')); ++p)
            value =
                std::min<char32_t>(0x110000, value * (hex ? 16 : 10) + char32_t(hex ? hexDigitValue(*p) : *p - '0'));
        if (p == digits)
            return 0;
        if (p < end && *p == ';')
            ++p;
        // Zero, surrogates and values past the last code point become U+FFFD; &#150; is 0x96, so
        // entry 22, the en dash 0x2013.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            value = 0xFFFD;
        else if (value >= 0x80 && value <= 0x9F)
            value = windows1252[value - 0x80];
        appendCodePoint(out, value);
        return p - at;
    }
    const char* nameEnd = p;
    while (nameEnd < end && nameEnd - p < LongestName && isAsciiAlnum(*nameEnd))
        ++nameEnd;
    if (nameEnd == p)
        return 0;
    const NamedReference* found = nullptr;
    qsizetype length = nameEnd - p;
    bool semicolon = nameEnd < end && *nameEnd == ';';
    if (semicolon)
        found = findNamed(std::string_view(p, size_t(length)));
    if (!found) {
        semicolon = false;
        for (; length >= 2; --length) {
            found = findNamed(std::string_view(p, size_t(length)));
            if (found && found->legacy)
                break;
            found = nullptr;
        }
    }
    if (!found)
        return 0;
    const char* after = p + length + (semicolon ? 1 : 0);
    if (!semicolon && inAttribute && after < end && (*after == '=' || isAsciiAlnum(*after)))
        return 0;
    appendCodePoint(out, found->first);
    if (found->second)
        appendCodePoint(out, found->second);
    return after - at;
}

} // namespace

bool needsHtmlDecoding(const char* begin, const char* end)
{
    for (const char* p = begin; p < end; ++p) {
        if (*p == '&' || *p == '\0' || *p == '\r')
            return true;
    }
    return false;
}

void appendHtmlDecoded(QByteArray& out, const char* begin, const char* end, bool inAttribute)
{
    const char* plain = begin; // the start of the bytes not yet appended
    for (const char* p = begin; p < end;) {
        const char c = *p;
        if (c != '&' && c != '\0' && c != '\r') {
            ++p;
            continue;
        }
        out.append(plain, p - plain);
        if (c == '&') {
            const qsizetype taken = decodeReference(out, p, end, inAttribute);
            // Only the ampersand is consumed, so what follows is scanned as ordinary text.
            if (taken == 0) {
                out += '&';
                ++p;
            } else {
                p += taken;
            }
        } else if (c == '\0') {
            if (inAttribute)
                out += "\xEF\xBF\xBD";
            ++p;
        } else {
            // CR LF is consumed as a pair, a lone CR by itself; a pair split over two calls would
            // give two line feeds.
            out += '\n';
            p += p + 1 < end && p[1] == '\n' ? 2 : 1;
        }
        plain = p;
    }
    out.append(plain, end - plain);
}
