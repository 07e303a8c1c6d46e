// The machine-readable report: every checked link as one CSV row (RFC 4180, UTF-8), for scripts and
// spreadsheets. A link without text of its own has what it is as its text ("<link rel="prev">").
#include "report/Report.h"
#include "report/ReportText.h"
#include "web/ShownUrl.h"

#include "platform/WholeFile.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// A CSV field, quoted when needed. A field that a spreadsheet would take for a formula gets a leading
// apostrophe, so a crawled link text cannot run as one.
void appendField(QByteArray& row, QByteArrayView text)
{
    const bool formula = !text.isEmpty() && QByteArrayView("=+-@\t\r").contains(text.front());
    bool quoted = false;
    for (const char c : text)
        quoted = quoted || c == ',' || c == '"' || c == '\n' || c == '\r';
    if (quoted)
        row += '"';
    if (formula)
        row += '\'';
    if (quoted)
        row += text.toByteArray().replace("\"", "\"\"");
    else
        row += text;
    if (quoted)
        row += '"';
}

class LinkListReport : public ReportWriter
{
public:
    QString fileName(const EngineConfig&) const override { return u"links.csv"_s; }

    IoStatus write(const QString& path, ReportInput& input) const override
    {
        ChunkedSaveFile file(path);
        if (IoStatus opened = file.open())
            return opened;
        QByteArray& rows = file.buffer();
        rows = "source,target,status,category,detail,link text\r\n";
        std::array<QByteArray, LinkCategoryCount> categories; // each name as a field, made once
        for (size_t i = 0; i < categories.size(); ++i)
            appendField(categories[i], categoryName(LinkCategory(i)).toUtf8());
        UrlId source = NoUrl;
        QByteArray sourceField; // the page's, made once for its links
        QByteArray number;
        const IoStatus read = input.forEachLink([&](const LinkOccurrence& occurrence) {
            if (!input.isChecked(occurrence.target))
                return true;
            const UrlRecord& target = (*input.urls)[occurrence.target];
            const LinkOutcome outcome = input.outcomeOf(occurrence);
            if (occurrence.source != source) {
                source = occurrence.source;
                sourceField.clear();
                appendField(sourceField, shownUrl((*input.urls)[source].url));
            }
            rows += sourceField;
            rows += ',';
            appendField(rows,
                        occurrence.fragment.isEmpty() ? shownUrl(target.url) : input.targetText(occurrence).toUtf8());
            rows += ',';
            if (target.status > 0)
                rows += number.setNum(target.status);
            rows += ',';
            rows += categories[size_t(outcome.category)];
            rows += ',';
            if (!outcome.detail.isEmpty())
                appendField(rows, outcome.detail.toUtf8());
            rows += ',';
            if (labelIsPlainText(occurrence.element, occurrence.text))
                appendField(rows, occurrence.text);
            else
                appendField(rows, withoutControls(linkLabel(occurrence.element, occurrence.text).text).toUtf8());
            rows += "\r\n";
            return file.writeIfFull();
        });
        if (read) {
            file.cancel();
            return read;
        }
        return file.commit();
    }
};

} // namespace

std::unique_ptr<ReportWriter> makeLinkListReport()
{
    return std::make_unique<LinkListReport>();
}
