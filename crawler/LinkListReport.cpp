// The machine-readable report: every checked link as one CSV row (RFC 4180, UTF-8), for scripts and
// spreadsheets.
#include "Report.h"

#include <QSaveFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// A CSV field, quoted when needed. A field that a spreadsheet would take for a formula gets a leading
// apostrophe, so a crawled link text cannot run as one.
QString csvField(const QString& text)
{
    QString field = text;
    if (!field.isEmpty() && QStringView(u"=+-@\t\r").contains(field.front()))
        field.prepend(u'\'');
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')) {
        field.replace(u"\""_s, u"\"\""_s);
        field = u'"' + field + u'"';
    }
    return field;
}

class LinkListReport : public ReportWriter
{
public:
    QString fileName() const override { return u"links.csv"_s; }

    IoStatus write(const QString& path, ReportInput& input) const override
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return IoError{path, file.errorString()};
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        out << "source,target,status,category,detail,link text\r\n";
        const bool read = input.links->forEach([&](const LinkOccurrence& occurrence) {
            if (!input.isChecked(occurrence.target))
                return true;
            const UrlRecord& target = (*input.urls)[occurrence.target];
            const LinkOutcome& outcome = input.outcomes[occurrence.target];
            const qint16 status = (*input.urls)[outcome.finalUrl].status;
            out << csvField(QString::fromLatin1((*input.urls)[occurrence.source].url)) << ','
                << csvField(QString::fromLatin1(target.url)) << ','
                << (status > 0 ? QString::number(status) : QString()) << ',' << csvField(categoryName(outcome.category))
                << ',' << csvField(outcome.detail) << ',' << csvField(occurrence.text) << "\r\n";
            return true;
        });
        out.flush();
        if (!read) {
            file.cancelWriting();
            return IoError{path, u"the links found could not be read back from the engine's store"_s};
        }
        if (out.status() != QTextStream::Ok || !file.commit())
            return IoError{path, file.errorString()};
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<ReportWriter> makeLinkListReport()
{
    return std::make_unique<LinkListReport>();
}
