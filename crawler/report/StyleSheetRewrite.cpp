// Rewriting a copied style sheet: a scan of its tokens finds url() values and @import strings, skipping
// comments and other strings, and only those are written anew.
#include "report/CopyRewrite.h"
#include "web/AsciiBytes.h"

#include <cctype>

namespace {

bool isNameCharacter(char c)
{
    // Bytes from 0x80 up belong to UTF-8 characters outside ASCII, which CSS allows in names. The
    // cast is needed because isalnum is undefined for negative values.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || (c & 0x80);
}

QByteArray cssString(const QString& value)
{
    QByteArray out = "\"";
    for (const char c : value.toUtf8()) {
        if (c == '"' || c == '\\')
            out += QByteArray("\\") + c;
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            out += '\\' + QByteArray::number(static_cast<unsigned char>(c), 16) + ' ';
        else
            out += c;
    }
    return out + '"';
}

// The string that starts at css[at] (a quote), its value with escapes undone; at moves past it.
QByteArray readString(const QByteArray& css, qsizetype& at)
{
    const char quote = css.at(at++);
    QByteArray value;
    while (at < css.size() && css.at(at) != quote && css.at(at) != '\n') {
        // The byte after a backslash is taken whatever it is, so an escaped quote does not end the
        // string.
        if (css.at(at) == '\\' && at + 1 < css.size())
            ++at;
        value += css.at(at++);
    }
    // A string cut off by a line break or the end of the sheet leaves at on that spot, and the
    // scan goes on from there.
    if (at < css.size() && css.at(at) == quote)
        ++at;
    return value;
}

} // namespace

QByteArray rewriteStyleSheetLinks(const QByteArray& css, const LinkTarget& target)
{
    QByteArray out;
    out.reserve(css.size());
    // Everything before this offset is already in out or has been replaced. Text in between is
    // copied only when a later link changes or the scan ends.
    qsizetype copied = 0;
    const auto replace = [&](qsizetype begin, qsizetype end, const QByteArray& written, const QByteArray& prefix,
                             const QByteArray& suffix) {
        // A null answer leaves the link as it stands, byte for byte, while an empty string that is
        // not null is written.
        const QString changed = target(QString::fromUtf8(written).trimmed(), QString());
        if (changed.isNull())
            return;
        // In a{b:url(x)} the value runs from 4 to 10: the first four bytes are copied, the new
        // url() is added, and the closing brace follows from offset 10 at the end.
        out.append(css.constData() + copied, begin - copied);
        out += prefix + cssString(changed) + suffix;
        copied = end;
    };
    qsizetype at = 0;
    while (at < css.size()) {
        const char c = css.at(at);
        if (c == '/' && at + 1 < css.size() && css.at(at + 1) == '*') {
            const qsizetype close = css.indexOf("*/", at + 2);
            // A comment that is never closed runs to the end of the sheet, so nothing in it is
            // rewritten.
            at = close < 0 ? css.size() : close + 2;
        } else if (c == '"' || c == '\'') {
            // The value is dropped; the call only moves past the string, so that url( inside it is
            // not taken for a link.
            readString(css, at);
        } else if ((c == 'u' || c == 'U') && css.mid(at, 4).toLower() == "url(" &&
                   (at == 0 || !isNameCharacter(css.at(at - 1)))) {
            // The range starts at the name, not at the address, because replace writes url( and
            // the closing bracket anew. A longer name that ends in url, such as myurl(, does not
            // get here.
            const qsizetype begin = at;
            at += 4;
            while (at < css.size() && isHtmlSpace(css.at(at)))
                ++at;
            QByteArray written;
            if (at < css.size() && (css.at(at) == '"' || css.at(at) == '\'')) {
                written = readString(css, at);
            } else {
                const qsizetype close = css.indexOf(')', at);
                const qsizetype end = close < 0 ? css.size() : close;
                written = css.mid(at, end - at);
                at = end;
            }
            while (at < css.size() && isHtmlSpace(css.at(at)))
                ++at;
            // A url( without its closing bracket is left as written.
            if (at < css.size() && css.at(at) == ')') {
                ++at;
                replace(begin, at, written, "url(", ")");
            }
        } else if (c == '@' && css.mid(at, 7).toLower() == "@import") {
            at += 7;
            while (at < css.size() && isHtmlSpace(css.at(at)))
                ++at;
            // Only the quoted form is handled here. For @import url(x) the scan goes on, and the
            // url() branch takes the address on a later turn.
            if (at < css.size() && (css.at(at) == '"' || css.at(at) == '\'')) {
                const qsizetype begin = at;
                const QByteArray written = readString(css, at);
                replace(begin, at, written, {}, {});
            }
        } else {
            ++at;
        }
    }
    out.append(css.constData() + copied, css.size() - copied);
    return out;
}
