// The link list as JSON, for scripts: the rows of links.csv, each with what the crawl learnt of its
// target's answer (time taken, media type, size) and the redirects it leads through.
//
//   {"project": ..., "startUrl": ..., "started": ..., "seconds": ..., "links": [
//     {"source", "target", "status", "category", "detail", "text", "element",
//      "responseMs", "contentType", "size", "redirects": [{"url", "status"}, ...]}, ...]}
//
// status, responseMs, contentType and size are null when no answer gave them; a size of 4294967294
// means that or more. redirects lists the hops after the target, each with its own answer's status
// (null for a hop that got none).
#include "report/Report.h"
#include "report/ReportText.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

QString number(qint64 value, bool known)
{
    return known ? QString::number(value) : u"null"_s;
}

QString linkObject(const ReportInput& input, const LinkOccurrence& occurrence)
{
    const UrlTable& urls = *input.urls;
    const UrlRecord& target = urls[occurrence.target];
    const LinkOutcome outcome = input.outcomeOf(occurrence);
    const QByteArray mediaType = urls.mediaType(target.mediaType);
    QString redirects;
    const std::vector<UrlId> chain = redirectChain(urls, occurrence.target);
    for (size_t i = 1; i < chain.size(); ++i) {
        const UrlRecord& hop = urls[chain[i]];
        redirects += (i > 1 ? u","_s : QString()) + u"{\"url\":" + jsonString(QString::fromLatin1(hop.url)) +
                     u",\"status\":" + number(hop.status, hop.status > 0) + u'}';
    }
    return u"{\"source\":"_s + jsonString(QString::fromLatin1(urls[occurrence.source].url)) +
           u",\"target\":" + jsonString(input.targetText(occurrence)) +
           u",\"status\":" + number(target.status, target.status > 0) +
           u",\"category\":" + jsonString(categoryName(outcome.category)) +
           u",\"detail\":" + jsonString(outcome.detail) +
           u",\"text\":" + jsonString(linkLabel(occurrence.element, occurrence.text).text) +
           u",\"element\":" + jsonString(QString::fromLatin1(elementName(occurrence.element))) +
           u",\"responseMs\":" + number(target.responseMs, target.fetched) +
           u",\"contentType\":" + (mediaType.isEmpty() ? u"null"_s : jsonString(QString::fromLatin1(mediaType))) +
           u",\"size\":" + number(target.bodyBytes, target.bodyBytes != UnknownBodySize) +
           u",\"redirects\":[" + redirects + u"]}";
}

class LinkJsonReport : public ReportWriter
{
public:
    QString fileName(const EngineConfig&) const override { return u"links.json"_s; }

    IoStatus write(const QString& path, ReportInput& input) const override
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return IoError{path, file.errorString()};
        const ProjectSettings& project = input.config->project;
        QByteArray text = (u"{\"project\":"_s + jsonString(project.ProjectName) + u",\"startUrl\":" +
                           jsonString(project.StartURL) + u",\"started\":" +
                           jsonString(input.startedAt.toOffsetFromUtc(input.startedAt.offsetFromUtc()).toString(Qt::ISODate)) + u",\"seconds\":" +
                           QString::number(input.seconds) + u",\"links\":[")
                              .toUtf8();
        bool written = true;
        bool first = true;
        const bool read = input.links->forEach([&](const LinkOccurrence& occurrence) {
            if (!input.isChecked(occurrence.target))
                return true;
            text += (first ? "\n" : ",\n") + linkObject(input, occurrence).toUtf8();
            first = false;
            if (text.size() >= 1 << 20) {
                written = written && file.write(text) == text.size();
                text.resize(0);
            }
            return written;
        });
        text += "\n]}\n";
        written = written && file.write(text) == text.size();
        if (!read || !written) {
            const QString reason = read ? file.errorString() : u"the links found could not be read back from the engine's store"_s;
            file.cancelWriting();
            return IoError{path, reason};
        }
        if (!file.commit())
            return IoError{path, file.errorString()};
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<ReportWriter> makeLinkJsonReport()
{
    return std::make_unique<LinkJsonReport>();
}
