// The link list as JSON, for scripts: the rows of links.csv, each with what the crawl learnt of its
// target's answer (time taken, media type, size) and the redirects it leads through.
//
//   {"project": ..., "startUrl": ..., "started": ..., "seconds": ...,
//    "fragmentsNotChecked": [{"count", "what", "why"}, ...], "links": [
//     {"source", "target", "status", "category", "detail", "text", "element", "rendered", "mixed",
//      "responseMs", "contentType", "size", "redirects": [{"url", "status"}, ...]}, ...],
//    "findings": [{"finding", "url", "related", "detail"}, ...]}
//
// findings lists what the site checks found (the first 1000 of each group): orphan pages, sitemap
// entries to fix, mixed content, pages that look like a missing page, canonical links to fix, language
// alternates without a link back; related is the URL the finding concerns (a sitemap, a target), or null.
//
// fragmentsNotChecked says, for each bound of the crawl that left some #fragments unchecked, how many
// and why; it is empty when every fragment was looked for.
//
// status, responseMs, contentType and size are null when no answer gave them (responseMs too when the
// good answer was remembered from an earlier run rather than asked for); a size of 4294967294
// means that or more. rendered is true for a link found only once a browser had run the page's
// scripts, not in the page as the server sent it. mixed is "active" or "passive" for a link of an https
// page to something it loads over plain http (blocked by browsers, or shown with a warning), else null.
// redirects lists the hops after the target, each
// with its own answer's status (null for a hop that got none).
#include "report/LinkRows.h"
#include "report/ReportText.h"
#include "web/LinkRelations.h"
#include "web/ShownUrl.h"

#include <QStringList>

#include <algorithm>
#include <charconv>

using namespace Qt::StringLiterals;

namespace {

void appendNumber(QByteArray& out, qint64 value, bool known)
{
    if (!known) {
        out += "null";
        return;
    }
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out += QByteArrayView(digits, end - digits);
}

// Appends a URL of the URL table (ASCII, percent-encoded; a stray byte above it is taken as Latin-1)
// as a JSON string, as jsonString() would write it, without going through UTF-16: the link list has
// a row for every link of every page, so this is most of its work.
void appendUrl(QByteArray& out, QByteArrayView url)
{
    const auto plain = [](char c) { return c != '"' && c != '\\' && uchar(c) >= 0x20 && uchar(c) < 0x7f; };
    out += '"';
    if (std::all_of(url.begin(), url.end(), plain)) {
        out += url;
    } else {
        for (const char c : url) {
            if (plain(c))
                out += c;
            else if (c == '"' || c == '\\')
                out += QByteArray("\\") + c;
            else
                out += jsonString(QString(QChar(char16_t(uchar(c))))).toUtf8().sliced(1).chopped(1);
        }
    }
    out += '"';
}

void appendText(QByteArray& out, const QString& text)
{
    if (text.isEmpty())
        out += "\"\"";
    else
        out += jsonString(text).toUtf8();
}

// One row: the link, its target's answer and the hops it leads through.
void appendLinkObject(QByteArray& out, const LinkRow& row)
{
    const ReportInput& input = row.input;
    const LinkOccurrence& occurrence = row.occurrence;
    const UrlTable& urls = *input.urls;
    const UrlRecord& target = row.target;
    const LinkOutcome& outcome = row.outcome;
    out += row.index == 0 ? "\n{\"source\":" : ",\n{\"source\":";
    out += row.page;
    out += ",\"target\":";
    if (occurrence.fragment.isEmpty())
        appendUrl(out, shownUrl(target.url));
    else
        appendText(out, input.targetText(occurrence));
    out += ",\"status\":";
    appendNumber(out, target.status, target.status > 0);
    out += ",\"category\":";
    out += row.category;
    out += ",\"detail\":";
    appendText(out, outcome.detail);
    out += ",\"text\":";
    if (labelIsPlainText(occurrence.element, occurrence.text))
        appendUrl(out, occurrence.text); // as jsonString() writes printable ASCII
    else
        appendText(out, linkLabel(occurrence.element, occurrence.text).text);
    out += ",\"element\":";
    appendUrl(out, elementName(occurrence.element));
    out += occurrence.rendered ? ",\"rendered\":true" : ",\"rendered\":false";
    out += ",\"mixed\":";
    const MixedContent mixed = input.siteChecks.mixedContent ? mixedContentOf(urls[occurrence.source].url, target.url,
                                                                              occurrence.element, occurrence.text)
                                                             : MixedContent::None;
    if (mixed == MixedContent::None)
        out += "null";
    else
        appendUrl(out, mixedContentName(mixed).toLatin1());
    out += ",\"responseMs\":";
    appendNumber(out, target.responseMs, target.fetched && !target.remembered);
    out += ",\"contentType\":";
    const QByteArray mediaType = urls.mediaType(target.mediaType);
    if (mediaType.isEmpty())
        out += "null";
    else
        appendUrl(out, mediaType);
    out += ",\"size\":";
    appendNumber(out, target.bodyBytes, target.bodyBytes != UnknownBodySize);
    out += ",\"redirects\":[";
    if (target.redirectTo != NoUrl) {
        const std::vector<UrlId> chain = redirectChain(urls, occurrence.target);
        for (size_t i = 1; i < chain.size(); ++i) {
            const UrlRecord& hop = urls[chain[i]];
            out += i > 1 ? ",{\"url\":" : "{\"url\":";
            appendUrl(out, shownUrl(hop.url));
            out += ",\"status\":";
            appendNumber(out, hop.status, hop.status > 0);
            out += '}';
        }
    }
    out += "]}";
}

QString fragmentsNotCheckedJson(const ReportInput& input)
{
    QStringList entries;
    for (const FragmentsNotChecked& notChecked : input.fragmentsNotChecked)
        entries << u"{\"count\":"_s + QString::number(notChecked.count) + u",\"what\":" + jsonString(notChecked.what) +
                       u",\"why\":" + jsonString(notChecked.why) + u'}';
    return entries.join(u',');
}

// A URL a finding names: by id, or as the crawl kept it; null when it names none.
void appendFindingUrl(QByteArray& out, const UrlTable& urls, UrlId id, const QByteArray& text)
{
    if (id != NoUrl)
        appendUrl(out, shownUrl(urls[id].url));
    else if (!text.isEmpty())
        appendText(out, QString::fromUtf8(shownUrl(text)));
    else
        out += "null";
}

QByteArray findingsJson(const ReportInput& input)
{
    QByteArray out;
    bool first = true;
    for (int k = 0; k < SiteFindingCount; ++k) {
        const auto kind = SiteFinding(k);
        for (const Finding& finding : input.findings.of(kind)) {
            out += first ? "\n{\"finding\":" : ",\n{\"finding\":";
            first = false;
            appendText(out, findingName(kind));
            out += ",\"url\":";
            appendFindingUrl(out, *input.urls, finding.url, finding.urlText);
            out += ",\"related\":";
            appendFindingUrl(out, *input.urls, finding.other, finding.otherText);
            out += ",\"detail\":";
            appendText(out, finding.detail);
            out += '}';
        }
    }
    return out;
}

class JsonRows : public LinkRowFormat
{
public:
    QByteArray opening(const ReportInput& input) const override
    {
        const ProjectSettings& project = input.config->project;
        return (u"{\"project\":"_s + jsonString(project.ProjectName) + u",\"startUrl\":" +
                jsonString(shownUrl(project.StartURL)) + u",\"started\":" +
                jsonString(input.startedAt.toOffsetFromUtc(input.startedAt.offsetFromUtc()).toString(Qt::ISODate)) +
                u",\"seconds\":" + QString::number(input.seconds) + u",\"fragmentsNotChecked\":[" +
                fragmentsNotCheckedJson(input) + u"],\"links\":[")
            .toUtf8();
    }
    QByteArray closing(const ReportInput& input) const override
    {
        return "\n],\"findings\":[" + findingsJson(input) + "\n]}\n";
    }
    QByteArray categoryValue(LinkCategory category) const override
    {
        QByteArray value;
        appendText(value, categoryName(category));
        return value;
    }
    QByteArray pageValue(const QByteArray& shownUrl) const override
    {
        QByteArray value;
        appendUrl(value, shownUrl);
        return value;
    }
    void appendRow(QByteArray& out, const LinkRow& row) const override { appendLinkObject(out, row); }
};

class LinkJsonReport : public ReportWriter
{
public:
    QString fileName(const EngineConfig&) const override { return u"links.json"_s; }
    IoStatus write(const QString& path, ReportInput& input) const override
    {
        return writeLinkRows(path, input, JsonRows());
    }
    bool onlyReads() const override { return true; }
};

} // namespace

std::unique_ptr<ReportWriter> makeLinkJsonReport()
{
    return std::make_unique<LinkJsonReport>();
}
