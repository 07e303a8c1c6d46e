// The main page's sections of the site checks (crawl/SiteChecks): a section a group of findings, in
// the order of their table, each with what the group means and a row a finding.
#include "report/MainPageParts.h"
#include "report/ReportText.h"
#include "web/ShownUrl.h"

using namespace Qt::StringLiterals;

namespace {

// The column headings of a group: what the finding is about, what it concerns (none when empty), and
// the detail.
struct Columns
{
    const char* url;
    const char* other;
    const char* detail;
};

Columns columnsOf(SiteFinding kind)
{
    switch (kind) {
    case SiteFinding::OrphanPage:
    case SiteFinding::SoftNotFound:
        return {"Page", "", "Title"};
    case SiteFinding::SitemapEntry:
        return {"Entry", "Sitemap", "What is wrong"};
    case SiteFinding::ActiveMixed:
    case SiteFinding::PassiveMixed:
        return {"Page", "Loads over http", "Link"};
    case SiteFinding::CanonicalToFix:
        return {"Page", "Canonical", "What is wrong"};
    case SiteFinding::HreflangNoReturn:
        return {"Page", "Alternate", "What is wrong"};
    }
    return {"URL", "", ""};
}

// A URL the crawl kept by id, or as written: a link only when it is an http or https address.
QString urlHtml(const ReportInput& input, UrlId id, const QByteArray& text)
{
    if (id != NoUrl)
        return urlLink((*input.urls)[id]);
    const QString shown = QString::fromUtf8(shownUrl(text));
    const bool web =
        shown.startsWith(u"http://"_s, Qt::CaseInsensitive) || shown.startsWith(u"https://"_s, Qt::CaseInsensitive);
    return web ? htmlLink(shown, shown) : xmlEscaped(shown);
}

} // namespace

void writeFindingItems(QTextStream& out, const ReportInput& input)
{
    for (int k = 0; k < SiteFindingCount; ++k) {
        const auto kind = SiteFinding(k);
        out << "<li><a href=\"#" << findingAnchor(kind) << "\">" << xmlEscaped(findingHeading(kind)) << "</a>: ";
        if (!findingChecked(kind, input.siteChecks)) {
            out << "not checked</li>\n";
            continue;
        }
        const qint64 count = input.findings.count(kind);
        out << (count > 0 ? "<span class=\"bad\">" : "") << count << (count > 0 ? "</span>" : "") << "</li>\n";
    }
}

void writeSiteFindings(QTextStream& out, const ReportInput& input)
{
    for (int k = 0; k < SiteFindingCount; ++k) {
        const auto kind = SiteFinding(k);
        out << "<h2 id=\"" << findingAnchor(kind) << "\">" << xmlEscaped(findingHeading(kind)) << "</h2>\n";
        if (!findingChecked(kind, input.siteChecks)) {
            out << "<p>Not checked: turned off in the crawl settings.</p>\n";
            continue;
        }
        const std::vector<Finding>& listed = input.findings.of(kind);
        if (listed.empty()) {
            out << "<p>None found.</p>\n";
            continue;
        }
        out << "<p class=\"note\">" << xmlEscaped(findingMeaning(kind)) << "</p>\n";
        const qint64 count = input.findings.count(kind);
        if (count > qint64(listed.size()))
            out << "<p class=\"note\">The first " << listed.size() << " of " << count << " are listed.</p>\n";
        const Columns columns = columnsOf(kind);
        const bool other = *columns.other != '\0';
        out << "<div class=\"grp\"><table class=\"f\">\n<tr><th>" << columns.url << "</th>";
        if (other)
            out << "<th>" << columns.other << "</th>";
        out << "<th>" << columns.detail << "</th></tr>\n";
        const QString name = xmlEscaped(findingName(kind));
        for (const Finding& finding : listed) {
            out << "<tr data-o=\"" << name << "\"><td class=\"u\">" << urlHtml(input, finding.url, finding.urlText)
                << "</td>";
            if (other)
                out << "<td class=\"u\">" << urlHtml(input, finding.other, finding.otherText) << "</td>";
            out << "<td>" << xmlEscaped(finding.detail) << "</td></tr>\n";
        }
        out << "</table></div>\n";
    }
}
