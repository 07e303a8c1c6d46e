#include "EngineRun.h"

#include "crawl/Crawler.h"
#include "crawl/CrawlLog.h"
#include "crawl/CrawlStores.h"
#include "crawl/EngineConfig.h"
#include "crawl/RunRecord.h"
#include "crawl/StopSignals.h"
#include "EngineLock.h"
#include "report/Report.h"

#include "contract/EngineContract.h"
#include "platform/SystemText.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void printError(const QString& text)
{
    const QByteArray bytes = (u"KSW: "_s + text + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

QString onOff(bool on)
{
    return on ? u"yes"_s : u"no"_s;
}

void logSettings(CrawlLog& log, const EngineConfig& config)
{
    const ProjectSettings& p = config.project;
    log.line(u"Project: "_s + p.ProjectName);
    log.line(u"Start URL: "_s + p.StartURL + (p.BaseURL.isEmpty() ? QString() : u", base URL: " + p.BaseURL));
    log.line(u"User agent: "_s + config.userAgent());
    if (!p.IgnoreURLsString.isEmpty())
        log.line(u"Ignoring URLs that match: "_s + p.IgnoreURLsString);
    log.line(u"robots.txt: "_s + onOff(p.UseRobotsTextFile) + u", robots meta tags: " + onOff(p.UseRobotsMetaTag) +
             u", query strings kept: " + onOff(p.UseURLQueryStrings) + u", case-sensitive server: " +
             onOff(p.CaseSensitiveServer));
    log.line(u"Checking internal links: "_s + onOff(p.CheckSiteInternalLinks) + u", external links: " +
             onOff(p.CheckSiteExternalLinks) + u", following frames: " + onOff(config.saveFrameSets));
    log.line(u"HTML Help report: "_s +
             (p.HTMLHelpOutput ? u"yes ("_s + p.HTMLHelpDisplayType.selectedText() + u", compiler " + p.HTMLHelpProg + u')'
                               : u"no"_s) +
             u", search facility: " + onOff(p.CreateJavaScriptSearchFacility));
}

void logTotals(CrawlLog& log, const ReportInput& input)
{
    qint64 checked = 0;
    QStringList parts;
    for (int c = int(LinkCategory::Ok); c < LinkCategoryCount; ++c) {
        const qint64 count = input.counts[size_t(c)];
        checked += count;
        if (count > 0)
            parts << QString::number(count) + u' ' + categoryName(LinkCategory(c));
    }
    log.line(QString::number(input.pagesCrawled) + u" pages crawled, "_s + QString::number(checked) +
             u" links checked" + (parts.isEmpty() ? QString() : u": " + parts.join(u", ")));
}

struct Run
{
    const EngineOptions& options;
    CrawlLog log;
    QElapsedTimer clock;
    QDateTime startedAt = QDateTime::currentDateTime();

    // Says why the crawl ends without completing: in the log while it can take lines, and on
    // standard error always, since the log itself may be what failed.
    ExitStatus fail(ExitStatus status, const QString& why)
    {
        log.line(u"Error: "_s + why);
        log.line(u"The crawl did not complete."_s);
        printError(why);
        return status;
    }

    ExitStatus interrupted()
    {
        log.line(u"The crawl was interrupted by "_s + StopSignals::signalName() +
                 u" and did not complete; no reports were written.");
        return ExitStatus::Interrupted;
    }

    ExitStatus execute();
    std::optional<RunRecord> readLastRun(const QString& path);
};

ExitStatus Run::execute()
{
    clock.start();
    log.setEcho(!options.quiet);

    const IoResult<QString> text = readSystemTextFile(options.projectFile);
    const EngineConfig config = engineConfigFromText(text.ok() ? text.value() : QString());
    const QString logFolder = folderValueProblem(u"LogFileDir"_s, config.logFileDir).isEmpty()
                                  ? config.logFileDir
                                  : EngineContract::logsFolderName();
    if (config.createLogFile || !text.ok()) {
        if (const IoStatus opened = log.open(logFolder, config.project.ProjectName)) {
            printError(u"cannot write the log: "_s + opened->describe());
            return ExitStatus::FileError;
        }
    }
    log.line(engineVersionText().trimmed() + u", process " + QString::number(QCoreApplication::applicationPid()));
    log.line(u"Project file: "_s + options.projectFile);
    if (!text.ok())
        return fail(ExitStatus::ProjectError, u"the project file cannot be read: "_s + text.error().describe());
    logSettings(log, config);
    if (const QStringList problems = engineConfigProblems(config); !problems.isEmpty()) {
        for (const QString& problem : problems.mid(0, problems.size() - 1))
            log.line(u"Error: "_s + problem);
        return fail(ExitStatus::ProjectError, problems.last());
    }
    if (StopSignals::requested())
        return interrupted();

    if (const IoStatus unwritable = probeFolderForWriting(config.outputDir))
        return fail(ExitStatus::FileError, u"cannot write the reports: "_s + unwritable->describe());
    if (log.failure())
        return fail(ExitStatus::FileError, u"cannot write the log: "_s + log.failure()->describe());

    CrawlStores stores;
    if (const IoStatus opened = stores.open(config.infoStoreDir, config.project.HTMLHelpOutput,
                                            config.project.CreateJavaScriptSearchFacility))
        return fail(ExitStatus::FileError, u"cannot use the engine's store: "_s + opened->describe());

    const CurlGlobal curl;
    Crawler crawler(config, options.limits, log, stores);
    log.line(u"Crawl started"_s);
    switch (crawler.run()) {
    case Crawler::Outcome::Interrupted:
        return interrupted();
    case Crawler::Outcome::StartFailed:
        return fail(ExitStatus::CrawlFailed, crawler.startFailure());
    case Crawler::Outcome::WriteFailed:
        return fail(ExitStatus::FileError, u"the crawl cannot be recorded: "_s + crawler.writeFailure().describe());
    case Crawler::Outcome::Completed:
        break;
    }

    // The run's time is measured once, when the crawl ends: the report's "Time taken" and the log's
    // summary sentence give the same.
    const qint64 seconds = clock.elapsed() / 1000;
    ReportInput input = makeReportInput(config, crawler.urls(), stores, crawler.startUrl());
    input.log = [this](const QString& line) { log.line(line); };
    input.startedAt = startedAt;
    input.seconds = seconds;
    input.pagesCrawled = crawler.pagesCrawled();
    input.requestsMade = crawler.requestsMade();
    const QString recordPath = runRecordPath(config.infoStoreDir, config.project.ProjectName);
    input.lastRun = readLastRun(recordPath);
    if (const IoStatus written = writeReports(config.outputDir, input))
        return fail(ExitStatus::FileError, u"cannot write the reports: "_s + written->describe());
    if (!options.junitFile.isEmpty()) {
        if (const IoStatus written = writeJUnitReport(options.junitFile, input))
            return fail(ExitStatus::FileError, u"cannot write the JUnit file: "_s + written->describe());
    }
    if (StopSignals::requested())
        return interrupted();
    if (const IoStatus kept = writeRunRecord(recordPath, recordOfRun(input, input.index, QDateTime::currentDateTime())))
        log.line(u"Warning: this run's broken links cannot be kept for the next run to compare with: "_s +
                 kept->describe());

    log.summary(EngineContract::summarySentence(config.project.ProjectName, seconds));
    logTotals(log, input);
    log.line(u"Reports written to "_s + config.outputDir + u'/' + EngineContract::reportMainPage());
    if (log.failure()) {
        printError(u"cannot write the log: "_s + log.failure()->describe());
        return ExitStatus::FileError;
    }
    if (options.failOnBroken) {
        if (const qint64 broken = brokenInternalTargets(input); broken > 0) {
            log.line(QString::number(broken) + u" broken internal link targets: exit status "_s +
                     QString::number(int(ExitStatus::BrokenLinks)));
            return ExitStatus::BrokenLinks;
        }
    }
    return ExitStatus::Completed;
}

// The record the project's last run left, or none: when there is none yet, or when it cannot be read,
// which the log says; either way this run's report marks no link new or fixed.
std::optional<RunRecord> Run::readLastRun(const QString& path)
{
    IoResult<std::optional<RunRecord>> record = readRunRecord(path);
    if (!record.ok()) {
        log.line(u"Warning: the record of the last run cannot be read, so no link is marked new or fixed: "_s +
                 record.error().describe());
        return std::nullopt;
    }
    if (record.value())
        log.line(u"Compared with the run that ended "_s +
                 record.value()->finishedAt.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u", which found " +
                 QString::number(record.value()->broken.size()) + u" broken links");
    return std::move(record.value());
}

} // namespace

ExitStatus runEngine(const EngineOptions& options)
{
    StopSignals::install();
    EngineLock lock;
    if (const QString problem = lock.acquire(EngineContract::lockFileName()); !problem.isEmpty()) {
        printError(u"cannot create the lock file: "_s + problem);
        return ExitStatus::FileError;
    }
    Run run{options, {}, {}};
    return run.execute();
}
