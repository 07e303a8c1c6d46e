#pragma once

#include "report/Report.h"

#include <QString>
#include <QTextStream>

// The sections of the main page (report/MainPageReport.cpp), a writer each. The rows of the tables
// that the page's filter acts on carry their outcome in data-o; an element of class grp holds rows
// that the filter hides together, with the element, when none of them is left. Every text taken
// from the crawled site goes through xmlEscaped().

// The page's filter: a few lines of script, inline, that need no network and no library, and that
// leave the page as it is when they do not run.
extern const char* const mainPageScript;

// A link to url with text, both escaped.
QString htmlLink(const QString& url, const QString& text);
// A link to a URL of the crawl, showing the URL (as web/ShownUrl shows it).
QString urlLink(const UrlRecord& record);
// A link's fragment after its URL, as "#fragment" dimmed; nothing when it has none.
QString fragmentHtml(const QByteArray& fragment);
// What a link is, as an item of a list or a cell: its text, or a description where it has none.
QString linkLabelHtml(HtmlElement element, const QByteArray& text);
// A redirect chain as hops: "A (301) → B (302) → C (404)".
QString hopsHtml(const ReportInput& input, UrlId id);
// "1 page", "17 pages".
QString countOf(qint64 count, const QString& one, const QString& many);

// Broken internal links by target, broken external links by target, then the links that could not
// be verified, by host.
void writeBrokenTargets(QTextStream& out, const ReportInput& input, bool internal);
void writeNotVerified(QTextStream& out, const ReportInput& input);
// The hosts whose links could not be verified.
qint64 notVerifiedHosts(const ReportInput& input);

// Links newly broken and fixed since the last run.
void writeChanges(QTextStream& out, const ReportInput& input);
// Redirected links with their hops.
void writeRedirects(QTextStream& out, const ReportInput& input);
qint64 redirectedLinks(const ReportInput& input);
// The failing links page by page; fails when the link store cannot be read back.
IoStatus writeFailuresByPage(QTextStream& out, ReportInput& input);

// The site checks' groups as items of the contents, each with its count or "not checked".
void writeFindingItems(QTextStream& out, const ReportInput& input);
// A section for each group of the site checks.
void writeSiteFindings(QTextStream& out, const ReportInput& input);
