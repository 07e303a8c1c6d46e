#include "SimpleLink.h"

#include "web/AsciiBytes.h"

#include <QVarLengthArray>

#include <string_view>

namespace {

using std::string_view;

// Longer links take the QUrl way; they are rare and gain nothing here.
constexpr qsizetype MaxSimpleLink = 2048;

// Characters that QUrl keeps as they are in the path and the query: ASCII letters, digits and the
// delimiters a URL may hold unescaped. A percent escape is not simple: QUrl decodes some of them.
bool isPlain(char16_t c)
{
    if (c <= 0x20 || c >= 0x7f)
        return false;
    switch (c) {
    case '%':
    case '\\':
    case '"':
    case '<':
    case '>':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
    case '[':
    case ']':
        return false;
    default:
        return true;
    }
}

bool equalsIgnoringCase(string_view text, string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (asciiLower(text[i]) != lower[i])
            return false;
    }
    return true;
}

// A dotted quad as QUrl writes it: four numbers up to 255, no leading zeros.
bool isDottedQuad(string_view host)
{
    int parts = 0;
    while (true) {
        const size_t dot = host.find('.');
        const string_view part = host.substr(0, dot);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
            return false;
        int value = 0;
        for (const char c : part) {
            if (!isAsciiDigit(c))
                return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255 || ++parts > 4)
            return false;
        if (dot == string_view::npos)
            return parts == 4;
        host.remove_prefix(dot + 1);
    }
}

// A host name of ASCII letters, digits, dots and inner hyphens, which QUrl only lowercases. Names
// that QUrl checks as international ones (xn--, hyphens in the third and fourth place) or reads as
// numbers are not simple.
bool isSimpleHost(string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    size_t labelStart = 0;
    bool lastLabelNumeric = true;
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != '.') {
            const char c = host[i];
            if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '-')
                return false;
            continue;
        }
        const string_view label = host.substr(labelStart, i - labelStart);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
            (label.size() >= 4 && label[2] == '-' && label[3] == '-'))
            return false;
        lastLabelNumeric = true;
        for (const char c : label)
            lastLabelNumeric = lastLabelNumeric && isAsciiDigit(c);
        labelStart = i + 1;
    }
    return !lastLabelNumeric || isDottedQuad(host);
}

bool isSimplePort(string_view port)
{
    if (port.empty() || port.size() > 5 || (port.size() > 1 && port[0] == '0'))
        return false;
    int value = 0;
    for (const char c : port) {
        if (!isAsciiDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= 65535;
}

struct Reference
{
    bool hasScheme = false;
    bool https = false;
    bool hasAuthority = false;
    string_view host;
    string_view port;
    string_view path;
    bool hasQuery = false;
    string_view query;
};

// Splits a reference of plain characters into its parts.
SimpleLink split(string_view text, Reference* ref)
{
    text = text.substr(0, text.find('#'));
    const size_t colon = text.find(':');
    if (colon != string_view::npos && colon < text.find_first_of("/?")) {
        const string_view scheme = text.substr(0, colon);
        if (scheme.empty() || !isAsciiAlpha(scheme[0]))
            return SimpleLink::Unhandled;
        for (const char c : scheme) {
            if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.')
                return SimpleLink::Unhandled;
        }
        ref->https = equalsIgnoringCase(scheme, "https");
        if (!ref->https && !equalsIgnoringCase(scheme, "http"))
            return SimpleLink::NotAUrl;
        ref->hasScheme = true;
        text.remove_prefix(colon + 1);
        if (text.substr(0, 2) != "//")
            return SimpleLink::NotAUrl; // "http:path" has no host
    }
    if (text.substr(0, 2) == "//") {
        text.remove_prefix(2);
        const size_t end = std::min(text.find_first_of("/?"), text.size());
        const string_view authority = text.substr(0, end);
        if (authority.find('@') != string_view::npos)
            return SimpleLink::Unhandled;
        const size_t portColon = authority.find(':');
        ref->hasAuthority = true;
        ref->host = authority.substr(0, portColon);
        if (!isSimpleHost(ref->host))
            return SimpleLink::Unhandled;
        if (portColon != string_view::npos) {
            ref->port = authority.substr(portColon + 1);
            if (!isSimplePort(ref->port))
                return SimpleLink::Unhandled;
        }
        text.remove_prefix(end);
    }
    const size_t question = text.find('?');
    ref->path = text.substr(0, question);
    if (question != string_view::npos) {
        ref->hasQuery = true;
        ref->query = text.substr(question + 1);
    }
    return SimpleLink::Url;
}

// Removes "." and ".." segments, as RFC 3986 (5.2.4) says.
void removeDotSegments(string_view in, QVarLengthArray<char, 512>& out)
{
    const auto dropLastSegment = [&out] {
        qsizetype at = out.size();
        while (at > 0 && out[at - 1] != '/')
            --at;
        out.resize(at > 0 ? at - 1 : 0);
    };
    while (!in.empty()) {
        if (in.substr(0, 3) == "../") {
            in.remove_prefix(3);
        } else if (in.substr(0, 2) == "./") {
            in.remove_prefix(2);
        } else if (in.substr(0, 3) == "/./") {
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.substr(0, 4) == "/../") {
            in.remove_prefix(3);
            dropLastSegment();
        } else if (in == "/..") {
            in = "/";
            dropLastSegment();
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            const size_t next = std::min(in.find('/', 1), in.size());
            out.append(in.data(), qsizetype(next));
            in.remove_prefix(next);
        }
    }
}

} // namespace

SimpleLink resolveSimpleLink(QByteArrayView page, QStringView href, bool keepQuery, QByteArray* out)
{
    if (href.size() > MaxSimpleLink)
        return SimpleLink::Unhandled;
    QVarLengthArray<char, 512> bytes(href.size());
    for (qsizetype i = 0; i < href.size(); ++i) {
        const char16_t c = href[i].unicode();
        if (!isPlain(c))
            return SimpleLink::Unhandled;
        bytes[i] = char(c);
    }
    Reference base;
    if (split(string_view(page.data(), size_t(page.size())), &base) != SimpleLink::Url || !base.hasScheme ||
        (!base.path.empty() && base.path[0] != '/'))
        return SimpleLink::Unhandled;
    for (const char c : page) {
        if (!isPlain(char16_t(uchar(c))))
            return SimpleLink::Unhandled;
    }
    Reference link;
    if (const SimpleLink kind = split(string_view(bytes.data(), size_t(bytes.size())), &link); kind != SimpleLink::Url)
        return kind;

    // The target's parts, as RFC 3986 (5.2.2) puts them together.
    Reference target = link;
    QVarLengthArray<char, 512> merged;
    if (!link.hasScheme)
        target.https = base.https;
    if (!link.hasAuthority) {
        target.host = base.host;
        target.port = base.port;
        if (link.path.empty()) {
            target.path = base.path;
            if (!link.hasQuery) {
                target.hasQuery = base.hasQuery;
                target.query = base.query;
            }
        } else if (link.path[0] != '/') {
            const size_t slash = base.path.rfind('/');
            if (slash == string_view::npos)
                merged.append('/');
            else
                merged.append(base.path.data(), qsizetype(slash + 1));
            merged.append(link.path.data(), qsizetype(link.path.size()));
            target.path = string_view(merged.data(), size_t(merged.size()));
        }
    }
    QVarLengthArray<char, 512> path;
    removeDotSegments(target.path, path);
    const string_view finalPath(path.data(), size_t(path.size()));
    // QUrl's own normalisation treats empty segments and segments that begin with a dot in its way
    // ("/a/.b/c" gives "/a//c").
    if (finalPath.find("//") != string_view::npos || finalPath.find("/.") != string_view::npos)
        return SimpleLink::Unhandled;

    out->clear();
    out->reserve(16 + qsizetype(target.host.size() + finalPath.size() + target.query.size()));
    out->append(target.https ? "https://" : "http://");
    for (const char c : target.host)
        out->append(asciiLower(c));
    if (!target.port.empty() && target.port != (target.https ? "443" : "80"))
        out->append(':').append(target.port.data(), qsizetype(target.port.size()));
    if (finalPath.empty())
        out->append('/');
    else
        out->append(finalPath.data(), qsizetype(finalPath.size()));
    if (keepQuery && target.hasQuery && !target.query.empty())
        out->append('?').append(target.query.data(), qsizetype(target.query.size()));
    return SimpleLink::Url;
}
