#include "SitemapReader.h"

#include "web/AsciiBytes.h"

#include <QBuffer>
#include <QStringList>
#include <QXmlStreamReader>
#include <zlib.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The output zlib is given at a time, and so the most a gzip bomb costs while it is measured.
constexpr qsizetype InflateStep = 64 * 1024;

bool isGzipAt(const QByteArray& body, qsizetype at)
{
    return body.size() - at >= 2 && body.at(at) == '\x1f' && body.at(at + 1) == '\x8b';
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

enum class GzipEnd
{
    Whole,
    CutShort, // the data ends inside a member
    Corrupt,
    TooLarge // the output passes the limit
};

struct Inflation
{
    GzipEnd end = GzipEnd::Whole;
    qsizetype size = 0; // the output handed on, at most the limit
    QString reason;     // zlib's, when corrupt
};

// Inflates the gzip members of body one after another, handing each piece of output to take, and stops
// as soon as the output would pass maxBytes, handing on nothing of the piece that passes it. Bytes after
// a member that do not begin another are ignored, as gzip itself does.
template <typename Take> Inflation inflateGzip(const QByteArray& body, qsizetype maxBytes, Take take)
{
    Inflation inflation;
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {GzipEnd::Corrupt, 0, u"zlib could not start"_s};
    std::vector<char> piece(InflateStep);
    qsizetype given = 0; // input handed to zlib so far
    while (true) {
        if (stream.avail_in == 0 && given < body.size()) {
            const qsizetype step = qMin<qsizetype>(body.size() - given, 1 << 30);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData() + given));
            stream.avail_in = uInt(step);
            given += step;
        }
        stream.next_out = reinterpret_cast<Bytef*>(piece.data());
        stream.avail_out = uInt(piece.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(piece.size()) - qsizetype(stream.avail_out);
        if (produced > maxBytes - inflation.size) {
            inflation.end = GzipEnd::TooLarge;
            break;
        }
        take(piece.data(), produced);
        inflation.size += produced;
        if (status == Z_STREAM_END) {
            if (!isGzipAt(body, given - qsizetype(stream.avail_in)))
                break;
            inflateReset(&stream);
        } else if (status == Z_BUF_ERROR && stream.avail_in == 0 && given == body.size()) {
            inflation.end = GzipEnd::CutShort;
            break;
        } else if (status != Z_OK) {
            inflation.end = GzipEnd::Corrupt;
            inflation.reason = stream.msg ? QString::fromLatin1(stream.msg) : u"zlib error %1"_s.arg(status);
            break;
        }
    }
    inflateEnd(&stream);
    return inflation;
}

Sitemap refused(const QString& problem)
{
    Sitemap sitemap;
    sitemap.problem = problem;
    return sitemap;
}

QString notASitemapProblem(QStringView rootName)
{
    return u"not a sitemap: the root element is <%1>"_s.arg(rootName);
}

// Blank lines that some servers send before the XML declaration, where XML allows none: the reader is
// started past them.
qsizetype blanksBeforeDeclaration(const QByteArray& xml)
{
    qsizetype at = 0;
    while (at < xml.size() && isXmlSpace(xml.at(at)))
        ++at;
    return at > 0 && QByteArrayView(xml).sliced(at).startsWith("<?xml") ? at : 0;
}

bool startsWithCaseless(QByteArrayView text, QByteArrayView prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (asciiLower(text[i]) != asciiLower(prefix[i]))
            return false;
    }
    return true;
}

// The name of the first element of a text that the XML reader gave up on before its root element,
// or the name of its <!DOCTYPE> in any letter case, as HTML writes it; empty when it begins with
// neither. Byte order mark, blanks, processing instructions and comments before it are passed over.
QByteArray leadingElementName(QByteArrayView text)
{
    qsizetype at = text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (true) {
        while (at < text.size() && isXmlSpace(text[at]))
            ++at;
        const QByteArrayView rest = text.sliced(at);
        if (rest.startsWith("<?") || rest.startsWith("<!--")) {
            const bool comment = rest.startsWith("<!--");
            const qsizetype end = rest.indexOf(comment ? "-->" : "?>", comment ? 4 : 2);
            if (end < 0)
                return {};
            at += end + (comment ? 3 : 2);
            continue;
        }
        if (startsWithCaseless(rest, "<!doctype")) {
            at += 9;
            while (at < text.size() && isXmlSpace(text[at]))
                ++at;
        } else if (rest.startsWith("<")) {
            ++at;
        } else {
            return {};
        }
        qsizetype end = at;
        while (end < text.size() && (isAsciiAlnum(text[end]) || QByteArrayView("-_.:").contains(text[end])))
            ++end;
        return text.sliced(at, end - at).toByteArray();
    }
}

bool isSitemapRoot(QStringView localName)
{
    return localName == u"urlset" || localName == u"sitemapindex";
}

// The <loc>s of one file as they are met: kept up to the limit, the rest counted.
class LocationTally
{
public:
    LocationTally(Sitemap& sitemap, qsizetype maxEntries)
        : m_sitemap(sitemap), m_maxEntries(qMax<qsizetype>(0, maxEntries))
    {
    }

    void begin()
    {
        m_text.clear();
        m_tooLong = false;
        m_blanksPastLimit = false;
    }

    // Text of the <loc> being read, given up as soon as it cannot fit once trimmed, so that a huge text
    // node never grows the list. (A UTF-16 unit is at least one byte of UTF-8: a text longer in units
    // is too long in bytes.)
    void append(QStringView text)
    {
        if (m_tooLong)
            return;
        if (m_blanksPastLimit) {
            // The blanks already met reach past the limit: any more text makes it too long.
            m_tooLong = !text.trimmed().isEmpty();
            return;
        }
        m_text += text;
        if (m_text.size() <= MaxSitemapLocationBytes)
            return;
        qsizetype first = 0;
        while (first < m_text.size() && m_text.at(first).isSpace())
            ++first;
        m_text.remove(0, first);
        qsizetype end = m_text.size();
        while (end > 0 && m_text.at(end - 1).isSpace())
            --end;
        m_tooLong = end > MaxSitemapLocationBytes;
        m_blanksPastLimit = m_text.size() > MaxSitemapLocationBytes;
        m_text.truncate(m_tooLong ? 0 : end);
    }

    void end()
    {
        const QByteArray location = m_text.trimmed().toUtf8();
        m_text.clear();
        if (m_tooLong || location.size() > MaxSitemapLocationBytes)
            ++m_skippedTooLong;
        else if (location.isEmpty())
            ++m_skippedEmpty;
        else if (qsizetype(m_sitemap.locations.size()) < m_maxEntries)
            m_sitemap.locations.push_back(location);
        else
            ++m_sitemap.entriesPastLimit;
    }

    QStringList problems() const
    {
        QStringList problems;
        if (m_sitemap.entriesPastLimit > 0)
            problems << u"%1 <loc> entries past the limit of %2 were not kept"_s.arg(m_sitemap.entriesPastLimit)
                            .arg(m_maxEntries);
        if (m_skippedTooLong > 0)
            problems << u"%1 <loc> entries longer than %2 bytes were skipped"_s.arg(m_skippedTooLong)
                            .arg(MaxSitemapLocationBytes);
        if (m_skippedEmpty > 0)
            problems << u"%1 empty <loc> entries were skipped"_s.arg(m_skippedEmpty);
        return problems;
    }

private:
    Sitemap& m_sitemap;
    qsizetype m_maxEntries;
    QString m_text;
    bool m_tooLong = false;
    bool m_blanksPastLimit = false; // blanks were dropped from its end that would not fit before more text
    qsizetype m_skippedTooLong = 0;
    qsizetype m_skippedEmpty = 0;
};

Sitemap readSitemapXml(const QByteArray& xml, qsizetype maxEntries)
{
    // Read from a device, the reader decodes a few kilobytes at a time instead of the whole file at once.
    QBuffer device;
    device.setData(xml);
    device.open(QIODevice::ReadOnly);
    const qsizetype skipped = blanksBeforeDeclaration(xml);
    device.seek(skipped);
    const qint64 skippedLines = QByteArrayView(xml).first(skipped).count('\n');
    QXmlStreamReader reader(&device);
    // Names by their local part whatever their prefix, even one never declared, as careless sites write.
    reader.setNamespaceProcessing(false);

    Sitemap sitemap;
    LocationTally tally(sitemap, maxEntries);
    QString stopped; // why reading stopped before the end of the root element
    QStringView entryName;
    int depth = 0;
    bool inEntry = false;
    bool inLocation = false;
    bool rootEnded = false;
    while (!rootEnded && !reader.atEnd() && stopped.isEmpty()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Refused before its declarations are used: no entity is expanded nor fetched.
            if (reader.dtdName().compare(u"html", Qt::CaseInsensitive) == 0)
                return refused(notASitemapProblem(reader.dtdName()));
            return refused(u"the file declares a DTD (<!DOCTYPE %1>)"_s.arg(reader.dtdName()));
        case QXmlStreamReader::EntityReference:
            stopped = u"the entity &%1; is not resolved"_s.arg(reader.name());
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1) {
                if (!isSitemapRoot(reader.name()))
                    return refused(notASitemapProblem(reader.qualifiedName()));
                const bool index = reader.name() == u"sitemapindex";
                sitemap.kind = index ? Sitemap::Kind::Index : Sitemap::Kind::UrlSet;
                entryName = index ? QStringView(u"sitemap") : QStringView(u"url");
            } else if (depth == 2) {
                inEntry = reader.name() == entryName;
            } else if (depth == 3 && inEntry && reader.name() == u"loc") {
                inLocation = true;
                tally.begin();
            }
            break;
        case QXmlStreamReader::Characters:
            if (inLocation && depth == 3)
                tally.append(reader.text());
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 3 && inLocation) {
                tally.end();
                inLocation = false;
            }
            --depth;
            rootEnded = depth == 0;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        stopped = reader.errorString();
    const qint64 line = reader.lineNumber() + skippedLines;
    if (stopped.endsWith(u'.'))
        stopped.chop(1);

    if (!stopped.isEmpty() && depth == 0 && !rootEnded) {
        // Given up before the root element: most often an HTML page, which is seldom well-formed XML.
        const QByteArray name = leadingElementName(QByteArrayView(xml).sliced(skipped));
        const QString localName = QString::fromUtf8(name.sliced(name.lastIndexOf(':') + 1));
        if (!name.isEmpty() && !isSitemapRoot(localName))
            return refused(notASitemapProblem(QString::fromUtf8(name)));
        if (QByteArrayView(xml).trimmed().isEmpty())
            return refused(u"the file is empty"_s);
        return refused(u"malformed XML at line %1, before the root element: %2"_s.arg(QString::number(line), stopped));
    }
    QStringList problems;
    if (!stopped.isEmpty())
        problems << u"malformed XML at line %1: %2; locations kept from before it: %3"_s.arg(
            QString::number(line), stopped, QString::number(sitemap.locations.size()));
    problems << tally.problems();
    sitemap.problem = problems.join(u"; ");
    return sitemap;
}

} // namespace

Sitemap readSitemap(const QByteArray& body, SitemapLimits limits)
{
    const qsizetype maxBytes = qMax<qsizetype>(0, limits.maxBytes);
    if (!isGzipAt(body, 0)) {
        if (body.size() > maxBytes)
            return refused(u"the file is larger than %1 bytes"_s.arg(maxBytes));
        return readSitemapXml(body, limits.maxEntries);
    }

    // Measured first, keeping nothing, so that only a file within the limit is ever held.
    const Inflation measured = inflateGzip(body, maxBytes, [](const char*, qsizetype) {});
    if (measured.end == GzipEnd::TooLarge)
        return refused(u"the file is larger than %1 bytes uncompressed"_s.arg(maxBytes));
    if (measured.end == GzipEnd::Corrupt)
        return refused(u"the gzip data is corrupt (%1)"_s.arg(measured.reason));
    QByteArray xml;
    xml.reserve(measured.size);
    inflateGzip(body, maxBytes, [&xml](const char* data, qsizetype size) { xml.append(data, size); });
    Sitemap sitemap = readSitemapXml(xml, limits.maxEntries);
    if (measured.end == GzipEnd::CutShort) {
        const QString cut = u"the gzip data ends early, after %1 bytes uncompressed"_s.arg(measured.size);
        sitemap.problem = sitemap.problem.isEmpty() ? cut : cut + u"; " + sitemap.problem;
    }
    return sitemap;
}
