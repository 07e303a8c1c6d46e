// The machine-readable report: every checked link as one CSV row (RFC 4180, UTF-8), for scripts and
// spreadsheets. A link without text of its own has what it is as its text ("<link rel="prev">").
#include "report/LinkRows.h"
#include "report/ReportText.h"
#include "web/ShownUrl.h"

#include <charconv>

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

class CsvRows : public LinkRowFormat
{
public:
    QByteArray opening(const ReportInput&) const override
    {
        return "source,target,status,category,detail,link text\r\n";
    }
    QByteArray closing(const ReportInput&) const override { return {}; }
    QByteArray categoryValue(LinkCategory category) const override { return field(categoryName(category).toUtf8()); }
    QByteArray pageValue(const QByteArray& shownUrl) const override { return field(shownUrl); }

    void appendRow(QByteArray& out, const LinkRow& row) const override
    {
        const LinkOccurrence& occurrence = row.occurrence;
        out += row.page;
        out += ',';
        appendField(out, occurrence.fragment.isEmpty() ? shownUrl(row.target.url)
                                                       : row.input.targetText(occurrence).toUtf8());
        out += ',';
        if (row.target.status > 0) {
            char digits[12];
            out +=
                QByteArrayView(digits, std::to_chars(digits, digits + sizeof digits, row.target.status).ptr - digits);
        }
        out += ',';
        out += row.category;
        out += ',';
        if (!row.outcome.detail.isEmpty())
            appendField(out, row.outcome.detail.toUtf8());
        out += ',';
        if (labelIsPlainText(occurrence.element, occurrence.text))
            appendField(out, occurrence.text);
        else
            appendField(out, withoutControls(linkLabel(occurrence.element, occurrence.text).text).toUtf8());
        out += "\r\n";
    }

private:
    static QByteArray field(QByteArrayView text)
    {
        QByteArray out;
        appendField(out, text);
        return out;
    }
};

class LinkListReport : public ReportWriter
{
public:
    QString fileName(const EngineConfig&) const override { return u"links.csv"_s; }
    IoStatus write(const QString& path, ReportInput& input) const override
    {
        return writeLinkRows(path, input, CsvRows());
    }
    bool onlyReads() const override { return true; }
};

} // namespace

std::unique_ptr<ReportWriter> makeLinkListReport()
{
    return std::make_unique<LinkListReport>();
}
