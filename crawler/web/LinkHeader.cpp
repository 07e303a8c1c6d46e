/*
 * Splits a Link header into its targets with their rel and hreflang, moving one position forward
 * through the value. Malformed input ends the parse, and the links completed before it are still
 * returned.
 */
#include "LinkHeader.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A parameter's value from at, quoted (with backslash escapes) or a token up to ";" or ",".
QByteArray parameterValue(QByteArrayView value, qsizetype& at)
{
    QByteArray out;
    if (at < value.size() && value[at] == '"') {
        // A backslash is dropped and the character after it taken literally, so an escaped quote
        // does not end the value.
        for (++at; at < value.size() && value[at] != '"'; ++at) {
            if (value[at] == '\\' && at + 1 < value.size())
                ++at;
            out += value[at];
        }
        // Without a closing quote this leaves at one past the size, so callers must test it with <
        // or >= and not for equality.
        ++at; // the closing quote
        return out;
    }
    while (at < value.size() && value[at] != ';' && value[at] != ',')
        out += value[at++];
    return out.trimmed();
}

} // namespace

std::vector<HeaderLink> parseLinkHeader(QByteArrayView value)
{
    std::vector<HeaderLink> links;
    qsizetype at = 0;
    while (at < value.size()) {
        while (at < value.size() && (isBlank(value[at]) || value[at] == ','))
            ++at;
        // Each link has to open with "<"; anything else here stops the parse.
        if (at >= value.size() || value[at] != '<')
            break;
        // Searching straight for ">" keeps commas and semicolons inside the target.
        const qsizetype close = value.indexOf('>', at);
        if (close < 0)
            break;
        HeaderLink link;
        link.target = value.sliced(at + 1, close - at - 1).trimmed().toByteArray();
        at = close + 1;
        // Parameters, each ";name=value", up to the "," that starts the next link.
        while (at < value.size() && value[at] != ',') {
            // Blanks before a ";" and leftovers after a quoted value are skipped here.
            if (value[at] != ';') {
                ++at;
                continue;
            }
            ++at;
            while (at < value.size() && isBlank(value[at]))
                ++at;
            const qsizetype nameStart = at;
            while (at < value.size() && value[at] != '=' && value[at] != ';' && value[at] != ',')
                ++at;
            const QByteArray name = value.sliced(nameStart, at - nameStart).trimmed().toByteArray().toLower();
            // A parameter without "=" has no value and is passed over; at already stands on the
            // next separator or the end.
            if (at >= value.size() || value[at] != '=')
                continue;
            ++at;
            while (at < value.size() && isBlank(value[at]))
                ++at;
            const QByteArray parameter = parameterValue(value, at);
            // The first non-empty rel counts, and later ones are read but ignored; hreflang works
            // the same way.
            if (name == "rel" && link.rel.isEmpty())
                link.rel = parameter;
            else if (name == "hreflang" && link.hreflang.isEmpty())
                link.hreflang = parameter;
        }
        links.push_back(std::move(link));
    }
    return links;
}
