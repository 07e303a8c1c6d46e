#include "RobotsTxt.h"

using namespace Qt::StringLiterals;

namespace {

bool isTokenCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
}

bool isUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray tokenPrefix(const QByteArray& text)
{
    qsizetype end = 0;
    while (end < text.size() && isTokenCharacter(text.at(end)))
        ++end;
    return text.left(end).toLower();
}

struct ParsedLine
{
    QByteArray key; // lower case
    QByteArray value;
};

// "key: value" with the comment removed and blanks trimmed; an empty key when the line has no colon.
ParsedLine parseLine(QByteArray line)
{
    if (const qsizetype hash = line.indexOf('#'); hash >= 0)
        line.truncate(hash);
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return {};
    return {line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()};
}

} // namespace

QByteArray robotsProductToken(const QString& userAgent)
{
    return tokenPrefix(userAgent.trimmed().toLatin1());
}

QByteArray normaliseRobotsPath(const QByteArray& path)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path.at(i));
        if (c == '%' && i + 2 < path.size() && hexValue(path.at(i + 1)) >= 0 && hexValue(path.at(i + 2)) >= 0) {
            const char decoded = char(hexValue(path.at(i + 1)) * 16 + hexValue(path.at(i + 2)));
            if (isUnreserved(decoded)) {
                out += decoded;
            } else {
                out += '%';
                out += hex[static_cast<unsigned char>(decoded) >> 4];
                out += hex[static_cast<unsigned char>(decoded) & 15];
            }
            i += 2;
        } else if (c <= 0x20 || c >= 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

bool robotsPatternMatches(const QByteArray& pattern, const QByteArray& path)
{
    const bool anchored = pattern.endsWith('$');
    const qsizetype patternEnd = anchored ? pattern.size() - 1 : pattern.size();
    // Wildcard matching with one remembered star: linear for patterns without "*", and never
    // worse than the product of the two lengths.
    qsizetype p = 0;
    qsizetype s = 0;
    qsizetype starP = -1;
    qsizetype starS = 0;
    while (true) {
        if (p == patternEnd && (!anchored || s == path.size()))
            return true;
        if (p < patternEnd && pattern.at(p) == '*') {
            starP = p++;
            starS = s;
            continue;
        }
        if (p < patternEnd && s < path.size() && pattern.at(p) == path.at(s)) {
            ++p;
            ++s;
            continue;
        }
        if (starP >= 0 && starS < path.size()) {
            p = starP + 1;
            s = ++starS;
            continue;
        }
        return false;
    }
}

RobotsTxt RobotsTxt::allowAll()
{
    return {};
}

RobotsTxt RobotsTxt::disallowAll(const QString& reason)
{
    RobotsTxt robots;
    robots.m_disallowAllReason = reason;
    return robots;
}

RobotsTxt RobotsTxt::parse(const QByteArray& body, const QByteArray& productToken)
{
    const QByteArray token = productToken.toLower();
    std::vector<Rule> ownRules;
    std::vector<Rule> starRules;
    bool inOwnGroup = false;
    bool inStarGroup = false;
    bool haveOwnGroup = false;
    bool lastWasAgent = false;

    const QByteArray text = body.left(MaxParsedBytes);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != '\n' && text.at(end) != '\r')
            ++end;
        const ParsedLine line = parseLine(text.mid(start, end - start));
        start = end + 1;
        if (line.key == "user-agent") {
            if (!lastWasAgent)
                inOwnGroup = inStarGroup = false;
            lastWasAgent = true;
            if (line.value == "*") {
                inStarGroup = true;
            } else if (!token.isEmpty() && tokenPrefix(line.value) == token) {
                inOwnGroup = true;
                haveOwnGroup = true;
            }
            continue;
        }
        if (line.key != "allow" && line.key != "disallow")
            continue; // other records (sitemap, crawl-delay, unknown) neither end nor start a group
        lastWasAgent = false;
        if (line.value.isEmpty() || (!inOwnGroup && !inStarGroup))
            continue;
        const bool allow = line.key == "allow";
        Rule rule{allow, normaliseRobotsPath(line.value),
                  (allow ? u"Allow: "_s : u"Disallow: "_s) + QString::fromUtf8(line.value)};
        if (inOwnGroup)
            ownRules.push_back(rule);
        if (inStarGroup)
            starRules.push_back(std::move(rule));
    }
    RobotsTxt robots;
    robots.m_rules = haveOwnGroup ? std::move(ownRules) : std::move(starRules);
    return robots;
}

RobotsTxt::Verdict RobotsTxt::check(const QByteArray& pathAndQuery) const
{
    if (pathAndQuery == "/robots.txt")
        return {};
    if (!m_disallowAllReason.isEmpty())
        return {false, m_disallowAllReason};
    const QByteArray path = normaliseRobotsPath(pathAndQuery.isEmpty() ? QByteArray("/") : pathAndQuery);
    const Rule* best = nullptr;
    for (const Rule& rule : m_rules) {
        if (!robotsPatternMatches(rule.pattern, path))
            continue;
        if (!best || rule.pattern.size() > best->pattern.size() ||
            (rule.pattern.size() == best->pattern.size() && rule.allow && !best->allow))
            best = &rule;
    }
    if (!best || best->allow)
        return {true, best ? best->line : QString()};
    return {false, best->line};
}
