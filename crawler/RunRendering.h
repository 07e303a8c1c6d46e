#pragma once

#include "EngineOptions.h"

#include <QString>

#include <optional>

class CrawlLog;
class Crawler;
struct ReportInput;

// The run's part in rendering pages built by script: the browser it needs, found before the crawl
// starts, the crawler set up with it, and the totals for the log.

// Why the run cannot render what the options ask for (no browser), if so.
std::optional<QString> renderingProblem(const EngineOptions& options);
// Sets the crawler up to render pages as the options ask, with the browser renderingProblem() found.
void setUpRendering(Crawler& crawler, const EngineOptions& options);
// "Rendered with JavaScript: 12 pages, 1 not rendered, 40 links found only after rendering; the
// browser's peak memory 410 MB", when the crawl rendered.
void logRendering(CrawlLog& log, const Crawler& crawler, const EngineOptions& options);
// What the report says of the rendering and of a login session that ended.
void addRenderingAndSession(ReportInput& input, const Crawler& crawler, const EngineOptions& options,
                            const QString& loginPage);
