#pragma once

#include "EngineConfig.h"
#include "LinkStore.h"
#include "UrlTable.h"

#include "platform/IoError.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <memory>
#include <vector>

// What the reports are made from: the crawl's URLs with each one's resolved outcome, the links found
// on its pages (read back from the link store), and the facts of the run.
struct ReportInput
{
    const EngineConfig* config = nullptr;
    const UrlTable* urls = nullptr;
    LinkStore* links = nullptr;
    UrlId start = NoUrl;
    QDateTime startedAt;
    qint64 seconds = 0;
    qint64 pagesCrawled = 0;
    qint64 requestsMade = 0;

    std::vector<LinkOutcome> outcomes;            // by UrlId
    std::array<qint64, LinkCategoryCount> counts{}; // distinct checked URLs by category

    // Whether a URL's outcome is reported as a checked link: its kind of checking is on and it got one.
    bool isChecked(UrlId id) const;
    // The title for the table of contents: TOCPrefix taken off the front, the URL when untitled.
    QString tocTitle(UrlId id) const;
};

ReportInput makeReportInput(const EngineConfig& config, const UrlTable& urls, LinkStore& links, UrlId start);

// One report file of the report folder. The main page and the link list are the reports of a crawl;
// further formats join by adding a writer to reportWriters().
class ReportWriter
{
public:
    virtual ~ReportWriter() = default;
    virtual QString fileName() const = 0;
    virtual IoStatus write(const QString& path, ReportInput& input) const = 0;
};

std::vector<std::unique_ptr<ReportWriter>> reportWriters(const EngineConfig& config);
std::unique_ptr<ReportWriter> makeMainPageReport();
std::unique_ptr<ReportWriter> makeLinkListReport();

// Creates the folder when missing and writes every report into it; stops at the first failure.
IoStatus writeReports(const QString& folder, ReportInput& input);

// text with &, <, >, " and ' written as character references.
QString htmlEscaped(const QString& text);
