#include "Report.h"

#include "report/LocalCopy.h"
#include "report/ReportText.h"

#include <QDir>

using namespace Qt::StringLiterals;

bool ReportInput::isChecked(UrlId id) const
{
    const UrlRecord& record = (*urls)[id];
    if (outcomes[id].category == LinkCategory::Unchecked)
        return false;
    return record.internal ? config->project.CheckSiteInternalLinks : config->project.CheckSiteExternalLinks;
}

QString ReportInput::tocTitle(UrlId id) const
{
    const UrlRecord& record = (*urls)[id];
    QString title = record.title;
    const QString& prefix = config->project.TOCPrefix;
    if (!prefix.isEmpty() && title.startsWith(prefix) && title.size() > prefix.size())
        title = title.mid(prefix.size()).trimmed();
    return title.isEmpty() ? QString::fromLatin1(record.url) : title;
}

QString ReportInput::copyPath(UrlId id) const
{
    const UrlRecord& record = (*urls)[id];
    return copiesMade && record.copy != CopyType::None ? localCopyPath(id, record.url, record.copy) : QString();
}

QString ReportInput::copyPathOf(const QUrl& url) const
{
    if (!copiesMade)
        return {};
    const UrlId id = urls->find(url.toEncoded(QUrl::FullyEncoded));
    if (id == NoUrl)
        return {};
    const UrlId final = outcomes[id].finalUrl;
    return final == NoUrl ? QString() : copyPath(final);
}

ReportInput makeReportInput(const EngineConfig& config, const UrlTable& urls, CrawlStores& stores, UrlId start)
{
    ReportInput input;
    input.config = &config;
    input.urls = &urls;
    input.links = &stores.links;
    input.stores = &stores;
    input.start = start;
    input.outcomes.reserve(urls.size());
    for (UrlId id = 0; id < urls.size(); ++id)
        input.outcomes.push_back(resolveOutcome(urls, id));
    for (UrlId id = 0; id < urls.size(); ++id) {
        if (input.isChecked(id))
            ++input.counts[size_t(input.outcomes[id].category)];
    }
    return input;
}

std::vector<std::unique_ptr<ReportWriter>> reportWriters(const EngineConfig& config)
{
    // The HTML Help report first: the search index links to its copies. The main page last: it says
    // what all the others made.
    std::vector<std::unique_ptr<ReportWriter>> writers;
    if (config.project.HTMLHelpOutput)
        writers.push_back(makeHtmlHelpReport());
    if (config.project.CreateJavaScriptSearchFacility)
        writers.push_back(makeSearchReport());
    writers.push_back(makeLinkListReport());
    writers.push_back(makeLinkJsonReport());
    writers.push_back(makeSitemapReport());
    writers.push_back(makeMainPageReport());
    return writers;
}

IoStatus writeReports(const QString& folder, ReportInput& input)
{
    if (!QDir().mkpath(folder))
        return IoError{folder, u"the report folder cannot be created"_s};
    if (!buildLinkIndex(input, input.index))
        return IoError{folder, u"the links found could not be read back from the engine's store"_s};
    input.changes = compareWithLastRun(input, input.index, input.lastRun ? &*input.lastRun : nullptr);
    for (const auto& writer : reportWriters(*input.config)) {
        if (IoStatus status = writer->write(folder + u'/' + writer->fileName(*input.config), input))
            return status;
    }
    return std::nullopt;
}

qint64 brokenInternalTargets(const ReportInput& input)
{
    qint64 count = 0;
    for (const FailingTarget& target : input.index.failing) {
        if ((*input.urls)[target.target].internal &&
            categoryVerdict(input.outcomes[target.target].category) == LinkVerdict::Broken)
            ++count;
    }
    return count;
}

QString htmlEscaped(const QString& text)
{
    return xmlEscaped(text);
}
