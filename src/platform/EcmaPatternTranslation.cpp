#include "EcmaPatternTranslation.h"

using namespace Qt::StringLiterals;

namespace {

// ECMAScript's WhiteSpace and LineTerminator code points, as class items.
const QString SpaceItems =
    u"\\u0009-\\u000d\\u0020\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff"_s;

// Every other code point, as class items. The last range ends at U+10FFFF, written literally since
// the escapes of ECMAScript syntax reach only U+FFFF.
const QString NonSpaceItems = u"\\u0000-\\u0008\\u000e-\\u001f\\u0021-\\u009f\\u00a1-\\u167f\\u1681-\\u1fff"
                              u"\\u200b-\\u2027\\u202a-\\u202e\\u2030-\\u205e\\u2060-\\u2fff\\u3001-\\ufefe"
                              u"\\uff00-"_s +
                              QString::fromUcs4(U"\U0010FFFF");

const QString AnyButLineTerminator = u"[^\\n\\r\\u2028\\u2029]"_s;

} // namespace

QString translateEcmaPattern(const QString& pattern)
{
    QString out;
    out.reserve(pattern.size());
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar next = pattern[++i];
            if (next == u's' || next == u'S') {
                const QString& items = next == u's' ? SpaceItems : NonSpaceItems;
                out += inClass ? items : u'[' + items + u']';
                // "[\s-x]" holds a hyphen, not a range that starts at the last space.
                if (inClass && i + 1 < pattern.size() && pattern[i + 1] == u'-') {
                    out += u"\\-";
                    ++i;
                }
            } else {
                out += c;
                out += next;
            }
        } else if (inClass) {
            inClass = c != u']';
            out += c;
        } else if (c == u'[') {
            inClass = true;
            out += c;
            if (i + 1 < pattern.size() && pattern[i + 1] == u'^')
                out += pattern[++i];
        } else if (c == u'.') {
            out += AnyButLineTerminator;
        } else {
            out += c;
        }
    }
    return out;
}
