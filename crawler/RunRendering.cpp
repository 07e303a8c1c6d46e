/*
 * Carries the JavaScript setting through a run: a check for the browser, the crawler's setup, then
 * the totals for the log and the report. renderingProblem() belongs before setUpRendering(), and
 * the other two read figures that the crawler has gathered by then. With the setting at never, the
 * rendering steps do nothing, but the end of a login session is still reported.
 */
#include "RunRendering.h"

#include "crawl/Crawler.h"
#include "crawl/CrawlLog.h"
#include "report/Report.h"
#include "web/ShownUrl.h"

#include "platform/Platform.h"

using namespace Qt::StringLiterals;
using EngineContract::CrawlSetting;
using EngineContract::RenderJavaScript;

std::optional<QString> renderingProblem(const EngineOptions& options)
{
    // An empty program path means that no browser was found, which matters only when rendering is
    // wanted.
    if (options.renderJavaScript == RenderJavaScript::Never || !Platform::browserProgram().isEmpty())
        return std::nullopt;
    const EngineContract::CrawlSettingRow& row = EngineContract::crawlSettingRow(CrawlSetting::RenderJavaScript);
    return Platform::browserMissingText(u"Rendering JavaScript ("_s + row.key + u" = " +
                                        row.valueText(qint64(options.renderJavaScript)) + u')') +
           u", or set " + row.key + u" to never";
}

void setUpRendering(Crawler& crawler, const EngineOptions& options)
{
    if (options.renderJavaScript == RenderJavaScript::Never)
        return;
    RenderSettings settings;
    // The browser is looked up again here, not handed over, so this relies on renderingProblem()
    // having returned nothing.
    settings.program = Platform::browserProgram();
    settings.pagesAtOnce = options.renderPagesAtOnce;
    crawler.setRendering(options.renderJavaScript, settings);
}

namespace {

// "12 pages, 1 not rendered, 40 links found only after rendering".
QString renderingText(const Crawler::RenderCounts& counts)
{
    // The log and the report both use this text, so their wording cannot differ.
    return QString::number(counts.rendered) + u" pages, "_s + QString::number(counts.notRendered) + u" not rendered, " +
           QString::number(counts.linksFound) + u" links found only after rendering";
}

} // namespace

void logRendering(CrawlLog& log, const Crawler& crawler, const EngineOptions& options)
{
    if (options.renderJavaScript == RenderJavaScript::Never)
        return;
    const Crawler::RenderCounts counts = crawler.renderCounts();
    // Whole megabytes, rounded down: 1,572,864 bytes are shown as 1 MB.
    log.line(u"Rendered with JavaScript: "_s + renderingText(counts) + u"; the browser's peak memory " +
             QString::number(counts.browserPeakBytes / (1024 * 1024)) + u" MB");
}

void addRenderingAndSession(ReportInput& input, const Crawler& crawler, const EngineOptions& options,
                            const QString& loginPage)
{
    if (options.renderJavaScript != RenderJavaScript::Never) {
        input.rendering = renderingText(crawler.renderCounts());
        input.pagesNotRendered = crawler.pagesNotRendered();
    }
    const Crawler::SessionEnd end = crawler.sessionEnd();
    // firstPage is used as an index only when at least one page was counted; otherwise the session
    // fields keep their defaults.
    if (end.pages > 0) {
        input.sessionEndPages = end.pages;
        input.sessionEndPage = QString::fromLatin1(shownUrl(crawler.urls()[end.firstPage].url));
        input.loginPage = shownUrl(loginPage);
    }
}
