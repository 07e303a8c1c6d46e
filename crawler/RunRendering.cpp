#include "RunRendering.h"

#include "crawl/Crawler.h"
#include "crawl/CrawlLog.h"

#include "platform/Platform.h"

using namespace Qt::StringLiterals;
using EngineContract::CrawlSetting;
using EngineContract::RenderJavaScript;

std::optional<QString> renderingProblem(const EngineOptions& options)
{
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
    settings.program = Platform::browserProgram();
    settings.pagesAtOnce = options.renderPagesAtOnce;
    crawler.setRendering(options.renderJavaScript, settings);
}

void logRendering(CrawlLog& log, const Crawler& crawler, const EngineOptions& options)
{
    if (options.renderJavaScript == RenderJavaScript::Never)
        return;
    const Crawler::RenderCounts counts = crawler.renderCounts();
    log.line(u"Rendered with JavaScript: "_s + QString::number(counts.rendered) + u" pages, " +
             QString::number(counts.notRendered) + u" not rendered, " + QString::number(counts.linksFound) +
             u" links found only after rendering; the browser's peak memory " +
             QString::number(counts.browserPeakBytes / (1024 * 1024)) + u" MB");
}
