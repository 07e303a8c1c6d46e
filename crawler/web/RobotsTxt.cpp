#include "RobotsTxt.h"

#include "web/AsciiBytes.h"

#include <QDataStream>

#include <vector>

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

bool isHttpUrl(const QByteArray& value)
{
    const QByteArray start = value.left(8).toLower();
    return start.startsWith("http://") || start.startsWith("https://");
}

// A Crawl-delay value, seconds with an optional fraction ("2", "0.5"), in milliseconds cut to
// RobotsTxt::MaxCrawlDelayMs; -1 when it is not such a number.
int crawlDelayMsOf(const QByteArray& value)
{
    constexpr qint64 LongestSeconds = RobotsTxt::MaxCrawlDelayMs / 1000 + 1; // enough to be cut
    qint64 seconds = 0;
    qint64 fraction = 0; // milliseconds
    qint64 scale = 1000;
    bool point = false;
    bool digits = false;
    for (const char c : value) {
        if (c == '.' && !point) {
            point = true;
        } else if (isAsciiDigit(c)) {
            digits = true;
            if (!point)
                seconds = qMin(seconds * 10 + (c - '0'), LongestSeconds);
            else if ((scale /= 10) > 0)
                fraction += (c - '0') * scale;
        } else {
            return -1;
        }
    }
    return digits ? int(qMin<qint64>(seconds * 1000 + fraction, RobotsTxt::MaxCrawlDelayMs)) : -1;
}

// The first place of needle in text at or after from, or -1: Knuth-Morris-Pratt, linear in the two
// lengths whatever they hold. table is scratch space, kept by the caller across calls.
qsizetype findLinear(QByteArrayView text, QByteArrayView needle, qsizetype from, std::vector<qsizetype>& table)
{
    if (needle.isEmpty())
        return from <= text.size() ? from : -1;
    table.assign(size_t(needle.size()), 0);
    for (qsizetype i = 1, k = 0; i < needle.size(); ++i) {
        while (k > 0 && needle[i] != needle[k])
            k = table[size_t(k - 1)];
        if (needle[i] == needle[k])
            ++k;
        table[size_t(i)] = k;
    }
    for (qsizetype i = from, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != needle[k])
            k = table[size_t(k - 1)];
        if (text[i] == needle[k])
            ++k;
        if (k == needle.size())
            return i - k + 1;
    }
    return -1;
}

// A run of "*" matches what one does; a rule keeps one, so no check walks the run again.
QByteArray collapseStars(QByteArray pattern)
{
    if (!pattern.contains("**"))
        return pattern;
    qsizetype out = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '*' || out == 0 || pattern[out - 1] != '*')
            pattern[out++] = pattern[i];
    }
    pattern.truncate(out);
    return pattern;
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
        if (c == '%' && i + 2 < path.size() && hexDigitValue(path.at(i + 1)) >= 0 &&
            hexDigitValue(path.at(i + 2)) >= 0) {
            const char decoded = char(hexDigitValue(path.at(i + 1)) * 16 + hexDigitValue(path.at(i + 2)));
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
    // "*" cuts the pattern into literal pieces. The first piece must begin the path, each later one
    // is taken at its leftmost place after the one before (the leftmost place leaves the most room
    // for the rest, so no other place need be tried), and with "$" the last must end the path. Each
    // piece is found in time linear in its length and the path's, so a rule costs at most the sum
    // of the lengths times the number of pieces, and nothing is ever tried twice.
    const bool anchored = pattern.endsWith('$');
    const QByteArrayView rule = QByteArrayView(pattern).first(anchored ? pattern.size() - 1 : pattern.size());
    const QByteArrayView text(path);
    qsizetype star = rule.indexOf('*');
    if (star < 0)
        return anchored ? text == rule : text.startsWith(rule);
    if (!text.startsWith(rule.first(star)))
        return false;
    qsizetype at = star;
    std::vector<qsizetype> table;
    while (true) {
        qsizetype pieceStart = star + 1;
        while (pieceStart < rule.size() && rule[pieceStart] == '*')
            ++pieceStart; // a run of stars matches what one does
        star = rule.indexOf('*', pieceStart);
        const QByteArrayView piece = rule.sliced(pieceStart, (star < 0 ? rule.size() : star) - pieceStart);
        if (star < 0) {
            // The last piece: anywhere after the others, or at the very end when anchored.
            if (anchored)
                return text.size() - piece.size() >= at && text.endsWith(piece);
            return findLinear(text, piece, at, table) >= 0;
        }
        const qsizetype found = findLinear(text, piece, at, table);
        if (found < 0)
            return false;
        at = found + piece.size();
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
    int ownDelay = -1;
    int starDelay = -1;
    std::vector<QByteArray> sitemaps;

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
        if (line.key == "crawl-delay") {
            // Not a rule: it neither ends nor starts a group. The first readable one of a group counts.
            const int delay = crawlDelayMsOf(line.value);
            if (inOwnGroup && ownDelay < 0)
                ownDelay = delay;
            if (inStarGroup && starDelay < 0)
                starDelay = delay;
            continue;
        }
        if (line.key == "sitemap") {
            // A record of the file, not of a group: it neither ends nor starts one.
            if (qsizetype(sitemaps.size()) < MaxSitemaps && isHttpUrl(line.value))
                sitemaps.push_back(line.value);
            continue;
        }
        if (line.key != "allow" && line.key != "disallow")
            continue; // unknown records neither end nor start a group
        lastWasAgent = false;
        if (line.value.isEmpty() || (!inOwnGroup && !inStarGroup))
            continue;
        const bool allow = line.key == "allow";
        Rule rule{allow, collapseStars(normaliseRobotsPath(line.value)),
                  (allow ? u"Allow: "_s : u"Disallow: "_s) + QString::fromUtf8(line.value)};
        if (inOwnGroup)
            ownRules.push_back(rule);
        if (inStarGroup)
            starRules.push_back(std::move(rule));
    }
    RobotsTxt robots;
    robots.m_rules = haveOwnGroup ? std::move(ownRules) : std::move(starRules);
    robots.m_crawlDelayMs = qMax(0, haveOwnGroup ? ownDelay : starDelay);
    robots.m_sitemaps = std::move(sitemaps);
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

void RobotsTxt::writeTo(QDataStream& out) const
{
    out << quint32(m_rules.size());
    for (const Rule& rule : m_rules)
        out << rule.allow << rule.pattern << rule.line;
    out << m_disallowAllReason << qint32(m_crawlDelayMs);
}

RobotsTxt RobotsTxt::readFrom(QDataStream& in)
{
    RobotsTxt robots;
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        Rule rule;
        in >> rule.allow >> rule.pattern >> rule.line;
        robots.m_rules.push_back(std::move(rule));
    }
    qint32 delay = 0;
    in >> robots.m_disallowAllReason >> delay;
    robots.m_crawlDelayMs = qBound(0, int(delay), MaxCrawlDelayMs);
    return robots;
}
