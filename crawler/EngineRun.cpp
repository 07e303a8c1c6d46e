/*
 * Carries one crawl from taking the engine's lock to the exit status the process ends with.
 * runEngine() holds the lock and hands over to Run::execute(), which reads the project, settings
 * and access, prepares the stores, runs the crawler and writes the reports. Run holds what these
 * steps share: the options, the log, the clock and the counts last published to the progress file.
 * The order matters: problems that can be found early are found before an earlier run's checkpoint
 * is cleared, and that checkpoint is discarded at the end only after the new reports are written.
 * A step that fails usually ends the run through fail(), which tells the log, standard error and
 * the progress file alike.
 */
#include "EngineRun.h"
#include "RunCheckpoints.h"
#include "RunRendering.h"

#include "crawl/Crawler.h"
#include "crawl/CrawlLog.h"
#include "crawl/CrawlStores.h"
#include "crawl/EngineConfig.h"
#include "crawl/ProgressFile.h"
#include "crawl/RunRecord.h"
#include "crawl/StopSignals.h"
#include "report/Report.h"
#include "report/StagedReportFolder.h"
#include "web/ShownUrl.h"

#include "contract/CrawlCheckpoint.h"
#include "contract/EngineContract.h"
#include "platform/EngineLock.h"
#include "platform/Platform.h"
#include "platform/SecretBytes.h"
#include "platform/SystemText.h"
#include "platform/WholeFile.h"
#include "settings/CrawlSettingsFile.h"
#include "web/SiteAccess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The text is encoded in the system's 8-bit encoding and written by its byte count, so a percent
// sign in a path or URL is printed as it stands and not taken as a format.
void printError(const QString& text)
{
    const QByteArray bytes = (EngineContract::engineName() + u": " + text + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

QString onOff(bool on)
{
    return on ? u"yes"_s : u"no"_s;
}

// Called before engineConfigProblems() is consulted, so the log of a refused project still shows
// the settings it was refused with. Both URLs go through shownUrl() and are not written raw.
void logSettings(CrawlLog& log, const EngineConfig& config)
{
    const ProjectSettings& p = config.project;
    log.line(u"Project: "_s + p.ProjectName);
    log.line(u"Start URL: "_s + shownUrl(p.StartURL) +
             (p.BaseURL.isEmpty() ? QString() : u", base URL: " + shownUrl(p.BaseURL)));
    log.line(u"User agent: "_s + config.userAgent());
    if (!p.IgnoreURLsString.isEmpty())
        log.line(u"Ignoring URLs that match: "_s + p.IgnoreURLsString);
    log.line(u"robots.txt: "_s + onOff(p.UseRobotsTextFile) + u", robots meta tags: " + onOff(p.UseRobotsMetaTag) +
             u", query strings kept: " + onOff(p.UseURLQueryStrings) + u", case-sensitive server: " +
             onOff(p.CaseSensitiveServer));
    log.line(u"Checking internal links: "_s + onOff(p.CheckSiteInternalLinks) + u", external links: " +
             onOff(p.CheckSiteExternalLinks) + u", following frames: " + onOff(config.saveFrameSets));
    log.line(u"HTML Help report: "_s +
             (p.HTMLHelpOutput
                  ? u"yes ("_s + p.HTMLHelpDisplayType.selectedText() + u", compiler " + p.HTMLHelpProg + u')'
                  : u"no"_s) +
             u", search facility: " + onOff(p.CreateJavaScriptSearchFacility));
}

void logTotals(CrawlLog& log, const ReportInput& input)
{
    QStringList parts;
    // Starts at Ok, so a category numbered below it is left out of the list, and so is one with a
    // count of zero. With counts of 40 and 2 in two categories and zero in the rest, the line
    // names just those two.
    for (int c = int(LinkCategory::Ok); c < LinkCategoryCount; ++c) {
        if (const qint64 count = input.counts[size_t(c)]; count > 0)
            parts << QString::number(count) + u' ' + categoryName(LinkCategory(c));
    }
    log.line(QString::number(input.pagesCrawled) + u" pages crawled, "_s + QString::number(input.checkedTotal()) +
             u" links checked" + (parts.isEmpty() ? QString() : u": " + parts.join(u", ")));
    for (const FragmentsNotChecked& notChecked : input.fragmentsNotChecked)
        log.line(u"Warning: "_s + notChecked.text());
    for (const QString& line : siteChecksLog(input))
        log.line(line);
}

using RunState = EngineContract::RunProgress::State;

// The callback given to progress holds this, so a copied or moved Run would go on logging through
// the old object. log is declared before progress, so it is there first and is destroyed after it.
struct Run
{
    explicit Run(const EngineOptions& engineOptions) : options(engineOptions) {}

    EngineOptions options; // with the project's crawl settings once they are read
    CrawlLog log;
    QElapsedTimer clock;
    QDateTime startedAt = QDateTime::currentDateTime(); // of the crawl: of its first run when resumed
    qint64 secondsBefore = 0;                           // what a resumed crawl took in the runs before
    EngineContract::CrawlSettings settings;             // the crawl settings in force
    ProgressFile progress{EngineContract::progressFileName(), [this](const QString& text) { log.line(text); }};
    // Kept between calls of publish(), so a failure in mid-crawl is published with the counts
    // reached by then.
    EngineContract::RunProgress last; // the counts of the last snapshot

    // Replaces just the state and the reason; the counts in last go out as they are, so callers
    // set them first. Leaving out the reason clears the one published before.
    void publish(RunState state, const QString& reason = {})
    {
        last.state = state;
        last.reason = reason;
        progress.publish(last);
    }

    // Says why the crawl ends without completing: in the log while it can take lines, and on
    // standard error always, since the log itself may be what failed.
    ExitStatus fail(ExitStatus status, const QString& why)
    {
        log.line(u"Error: "_s + why);
        log.line(u"The crawl did not complete."_s);
        printError(why);
        publish(RunState::Failed, why);
        return status;
    }

    QString stoppedReason() const { return u"it was stopped by "_s + StopSignals::signalName(); }

    // execute() calls this before it probes the output folder or clears a checkpoint, so the
    // reports and checkpoint of an earlier run stay as they were.
    ExitStatus interruptedBeforeCrawl()
    {
        log.line(u"The crawl was stopped by "_s + StopSignals::signalName() +
                 u" before it started and did not complete; no reports were written.");
        publish(RunState::Stopped, stoppedReason());
        return ExitStatus::Interrupted;
    }

    // The reports of a crawl that ended early: what was answered so far, marked as unfinished.
    ExitStatus reportUnfinished(const EngineConfig& config, Crawler& crawler, CrawlStores& stores, ExitStatus status,
                                const QString& why);
    ReportInput reportInput(const EngineConfig& config, Crawler& crawler, CrawlStores& stores);

    ExitStatus execute();
    std::optional<RunRecord> readLastRun(const QString& path);
    std::optional<QString> readCrawlSettings();
    std::optional<QString> readAccess(SiteAccess& access);
};

// The access the command line names: its files, which only their owner may read, and its headers;
// what makes one unusable, when one is. The log says what there is, never a value.
std::optional<QString> Run::readAccess(SiteAccess& access)
{
    // The file's protection is looked at before its content is read, and a refusal is turned into
    // an IoError, so callers handle a refused file and an unreadable one in the same way.
    const auto readSecretFile = [](const QString& what, const QString& path) -> IoResult<QByteArray> {
        if (const std::optional<QString> problem = Platform::secretFileProblem(path))
            return IoError{path, u"the "_s + what + u" is refused: " + *problem};
        return readWholeFile(path);
    };
    // The sources are added in a fixed order: access file, standard input, headers, cookies file.
    // The first problem ends the method and may leave access partly filled, so the caller must not
    // crawl with it then.
    if (!options.accessFile.isEmpty()) {
        const IoResult<QByteArray> text = readSecretFile(u"access file"_s, options.accessFile);
        if (!text.ok())
            return text.error().describe();
        if (const std::optional<QString> problem = access.addAccessText(text.value()))
            return u"the access file cannot be used: "_s + QDir::toNativeSeparators(options.accessFile) + u": " +
                   *problem;
    }
    if (options.accessFromStdin) {
        // Kestrow hands a project's secrets over a pipe, never a file or the command line.
        QFile input;
        QByteArray buffer(SiteAccess::MaxTextBytes + 1, '\0'); // one byte more says the text is too long
        qint64 read = 0;
        // Descriptor 0 is the process's standard input. DontCloseHandle leaves it open when the
        // QFile goes away, and Unbuffered keeps QFile from holding a second copy of the secret in
        // a buffer that wipeSecret() would not reach.
        if (input.open(0, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
            // A pipe may deliver the text in pieces: reads of 4096, 1000 and 0 bytes leave read at
            // 5096. The break skips the loop's read += got, so the -1 of a failed read is never
            // added to the length.
            for (qint64 got = 0; read < buffer.size(); read += got) {
                got = input.read(buffer.data() + read, buffer.size() - read);
                if (got <= 0)
                    break;
            }
        }
        // fromRawData() makes no copy: the array passed here points into buffer and is valid only
        // until the wipe below. The problem is kept and looked at after the wipe, so the buffer is
        // cleared whether the text was accepted or not.
        const std::optional<QString> problem =
            access.addAccessText(QByteArray::fromRawData(buffer.constData(), qsizetype(read)));
        wipeSecret(buffer);
        if (problem)
            return u"the access from standard input cannot be used: "_s + *problem;
    }
    for (const QString& header : options.headers) {
        if (const std::optional<QString> problem = access.addHeader(header))
            return u"--header cannot be used: "_s + *problem;
    }
    if (!options.cookiesFile.isEmpty()) {
        const IoResult<QByteArray> text = readSecretFile(u"cookies file"_s, options.cookiesFile);
        if (!text.ok())
            return text.error().describe();
        if (const std::optional<QString> problem =
                access.addCookieFile(text.value(), QDateTime::currentSecsSinceEpoch()))
            return u"the cookies file cannot be used: "_s + QDir::toNativeSeparators(options.cookiesFile) + u": " +
                   *problem;
    }
    if (!access.isEmpty())
        log.line(u"Access: "_s + access.describe().join(u"; "_s));
    return std::nullopt;
}

// The project's crawl settings file, when it has one, under the options given on the command line;
// what makes it unusable, when it is. A crawl asked to be gentle must not run at full speed because
// its settings could not be read.
std::optional<QString> Run::readCrawlSettings()
{
    const CrawlSettingsLoad loaded = loadCrawlSettings(options.projectFile);
    if (loaded.problem)
        return u"the crawl settings cannot be used: "_s + loaded.problem->describe();
    settings = loaded.settings;
    // The file's values come first and the command line's are laid over them: 5 in the file and 2
    // on the command line give 2. applyCrawlSettings() has to follow, since it turns the merged
    // values into the limits and checks that execute() reads from options.
    settings.overrideWith(options.givenSettings);
    applyCrawlSettings(settings, options);
    QStringList set;
    // Compares with the defaults and not with the settings file, so a setting given explicitly at
    // its default value is not listed.
    for (const EngineContract::CrawlSettingRow& row : EngineContract::crawlSettingRows()) {
        if (settings.differsFromDefault(row.setting))
            set << row.key + u" = " + row.valueText(settings.value(row.setting));
    }
    log.line(u"Crawl settings: "_s + (set.isEmpty() ? u"the defaults"_s : set.join(u", "_s)));
    return std::nullopt;
}

// Gathers what the crawler and the stores know once the crawl has ended, for finished and
// unfinished crawls alike. The log callback holds this, so the result must not outlive the Run.
// The time is taken at the call, so a second call would give a later one.
ReportInput Run::reportInput(const EngineConfig& config, Crawler& crawler, CrawlStores& stores)
{
    ReportInput input = makeReportInput(config, crawler.urls(), stores, crawler.startUrl());
    input.log = [this](const QString& line) { log.line(line); };
    input.startedAt = startedAt;
    // Whole seconds, with the fraction dropped: 600 s from earlier runs and 90,500 ms on this
    // run's clock give 690.
    input.seconds = secondsBefore + clock.elapsed() / 1000;
    input.pagesCrawled = crawler.pagesCrawled();
    input.requestsMade = crawler.requestsMade();
    input.linksRechecked = crawler.linksRechecked();
    input.linksRemembered = crawler.linksRemembered();
    input.linksRecovered = crawler.linksRecovered();
    input.fragmentsChecked = options.checkFragments;
    addRenderingAndSession(input, crawler, options, settings.access.loginUrl);
    input.siteChecks = options.siteChecks;
    input.siteFacts = crawler.siteFacts();
    return input;
}

// Publishes nothing itself: it puts the report's totals into last, and the caller then publishes
// the final state with them. The status passed in is returned even when the reports could not be
// written, which only the log tells.
ExitStatus Run::reportUnfinished(const EngineConfig& config, Crawler& crawler, CrawlStores& stores, ExitStatus status,
                                 const QString& why)
{
    ReportInput input = reportInput(config, crawler, stores);
    input.unfinishedBecause = why;
    // A set IoStatus is an error. When the stores have already failed, their error is taken over
    // and writeReports() is not called, so the reports on disk are not replaced from incomplete
    // stores.
    const IoStatus written = stores.failure() ? stores.failure() : writeReports(config.outputDir, input);
    logTotals(log, input);
    if (written)
        log.line(u"No reports were written: "_s + written->describe());
    else
        log.line(u"Reports of the crawl so far written to "_s + config.outputDir + u'/' +
                 EngineContract::reportMainPage());
    last.pagesCrawled = input.pagesCrawled;
    last.linksChecked = input.checkedTotal();
    last.brokenLinks = input.brokenTotal();
    return status;
}

ExitStatus Run::execute()
{
    // Started before the project is read, so the reported time includes the preparations as well
    // as the crawl.
    clock.start();
    log.setEcho(!options.quiet);
    publish(RunState::Running);

    const IoResult<QString> text = readSystemTextFile(options.projectFile);
    // A file that could not be read is treated as empty text here, so that there is a
    // configuration to take a log folder from. The failure itself is reported further down, once
    // the log is open.
    const EngineConfig config = engineConfigFromText(text.ok() ? text.value() : QString());
    // The project's values have not been checked yet, so a LogFileDir with a problem is replaced
    // by the standard logs folder. The log that has to name the problem can then still be opened.
    const QString logFolder = folderValueProblem(u"LogFileDir"_s, config.logFileDir).isEmpty()
                                  ? config.logFileDir
                                  : EngineContract::logsFolderName();
    // An unreadable project gets a log even though its wish for one is unknown. If the log cannot
    // be opened, the error goes to standard error and the progress file directly, since fail()
    // would write to that same log.
    if (config.createLogFile || !text.ok()) {
        if (const IoStatus opened = log.open(logFolder, config.project.ProjectName)) {
            printError(u"cannot write the log: "_s + opened->describe());
            publish(RunState::Failed, u"the log cannot be written: "_s + opened->describe());
            return ExitStatus::FileError;
        }
    }
    log.line(engineVersionText().trimmed() + u", process " + QString::number(QCoreApplication::applicationPid()));
    log.line(u"Project file: "_s + options.projectFile);
    if (!text.ok())
        return fail(ExitStatus::ProjectError, u"the project file cannot be read: "_s + text.error().describe());
    logSettings(log, config);
    // The last problem is left to fail(), which also logs it; the ones before it are logged here.
    // Of three problems, mid(0, 2) logs the first two, and standard error and the progress file
    // get the third.
    if (const QStringList problems = engineConfigProblems(config); !problems.isEmpty()) {
        for (const QString& problem : problems.mid(0, problems.size() - 1))
            log.line(u"Error: "_s + problem);
        return fail(ExitStatus::ProjectError, problems.last());
    }
    if (const std::optional<QString> problem = readCrawlSettings())
        return fail(ExitStatus::ProjectError, *problem);
    // The crawler is later given a pointer to this object. It is declared before the crawler and
    // so outlives it.
    SiteAccess access(QUrl(config.project.StartURL));
    if (const std::optional<QString> problem = readAccess(access))
        return fail(ExitStatus::UsageError, *problem);
    if (const std::optional<QString> problem = renderingProblem(options))
        return fail(ExitStatus::ProjectError, *problem);
    // Copied only now because readCrawlSettings() has just rewritten options.limits. The
    // certificates go into this copy, which is the one the crawler gets.
    FetchLimits limits = options.limits;
    if (!options.caCertificateFile.isEmpty()) {
        const IoResult<QByteArray> authorities = readWholeFile(options.caCertificateFile);
        if (!authorities.ok())
            return fail(ExitStatus::UsageError,
                        u"the certificate authorities cannot be read: "_s + authorities.error().describe());
        limits.caCertificates = authorities.value();
    }
    // The last point at which a stop leaves the output folder and the stores untouched.
    if (StopSignals::requested())
        return interruptedBeforeCrawl();

    // Tried before the crawl, so that a folder that cannot be written ends the run now and not
    // after hours of fetching.
    if (const IoStatus unwritable = probeFolderForWriting(config.outputDir))
        return fail(ExitStatus::FileError, u"cannot write the reports: "_s + unwritable->describe());
    if (log.failure())
        return fail(ExitStatus::FileError, u"cannot write the log: "_s + log.failure()->describe());

    const IoResult<QString> recovered = StagedReportFolder::recover(config.outputDir);
    if (!recovered.ok())
        return fail(ExitStatus::FileError, u"cannot write the reports: "_s + recovered.error().describe());
    if (!recovered.value().isEmpty())
        log.line(recovered.value());

    // The fingerprint is made from the file's raw bytes and the settings in force, command line
    // included, so readCrawlSettings() must have run before this.
    const IoResult<QByteArray> projectBytes = readWholeFile(options.projectFile);
    RunCheckpoints checkpoints(
        config.infoStoreDir, config.project.ProjectName,
        EngineContract::settingsFingerprint(projectBytes.ok() ? projectBytes.value() : QByteArray(), settings));
    std::optional<Checkpoint> resumeFrom;
    // A resumed run needs the scratch files of the run before, while a fresh one removes them.
    // Both happen before stores.open(), which works in the same folder.
    if (options.resume) {
        QString refusal;
        resumeFrom = checkpoints.checkpointToResume(options.projectFile, settings, &refusal);
        if (!resumeFrom)
            return fail(ExitStatus::NotResumable, u"the crawl cannot be resumed: "_s + refusal);
    } else {
        const IoResult<bool> cleared = checkpoints.startAfresh();
        if (!cleared.ok())
            return fail(ExitStatus::FileError, u"cannot use the engine's store: "_s + cleared.error().describe());
        if (cleared.value())
            log.line(u"Removed the scratch files left in "_s + checkpoints.folder() +
                     u" by a crawl that did not end; it is not resumed");
    }

    CrawlStores stores;
    // With the checkpoint's marks the stores are opened to go on from that point; without them
    // they start anew. The same failure therefore ends as NotResumable in the first case and as
    // FileError in the second.
    if (const IoStatus opened = stores.open(config.infoStoreDir, checkpoints.folder(), config.project.HTMLHelpOutput,
                                            config.project.CreateJavaScriptSearchFacility,
                                            resumeFrom ? std::optional<StoreMarks>(resumeFrom->marks) : std::nullopt))
        return resumeFrom ? fail(ExitStatus::NotResumable, u"the crawl cannot be resumed: "_s + opened->describe())
                          : fail(ExitStatus::FileError, u"cannot use the engine's store: "_s + opened->describe());
    if (stores.leftOversRemoved() > 0)
        log.line(u"Removed "_s + QString::number(stores.leftOversRemoved()) + u" scratch files left in " +
                 config.infoStoreDir + u" by runs that did not end");

    // Declared before the crawler, so it is set up before the crawler exists and destroyed after
    // it. libcurl's global state has to be there for as long as transfers are used.
    const CurlGlobal curl;
    Crawler crawler(config, limits, log, stores, options.checkFragments);
    crawler.setAccess(&access);
    setUpRendering(crawler, options);
    crawler.setLoginPage(settings.access.loginUrl);
    crawler.setSiteChecks(options.siteChecks);
    // Good answers of external links from earlier runs, and what this run learns of them for later ones.
    std::optional<LinkResultCache> remembered;
    // The cache is set up only when it could answer something: its age limit is above 0, and
    // either external links are checked, or internal ones are both checked and to be remembered.
    if (options.maxCacheAgeHours > 0 &&
        (config.checksLinksTo(false) || (options.rememberInternal && config.checksLinksTo(true)))) {
        // A project named Docs gets Docs.link-results in the store folder. The hours are widened
        // before they are multiplied: 24 gives 86,400 s, and 600,000 gives 2,160,000,000 s, which
        // a 32-bit int could not hold.
        remembered.emplace(config.infoStoreDir + u'/' +
                               (config.project.ProjectName.isEmpty() ? u"project"_s : config.project.ProjectName) +
                               u".link-results",
                           qint64(options.maxCacheAgeHours) * 3600, QDateTime::currentSecsSinceEpoch());
        if (const std::optional<QString> note = remembered->load())
            log.line(*note);
        crawler.setResultCache(&*remembered, options.rememberInternal);
    }
    // Done after the crawler has been given its access, rendering, checks and cache, and before
    // run(). The start time and the seconds spent so far are taken over, so the reports describe
    // the whole crawl and not just this run.
    if (resumeFrom) {
        if (const std::optional<QString> problem = crawler.resumeFrom(resumeFrom->crawl))
            return fail(ExitStatus::NotResumable,
                        u"the crawl cannot be resumed: the checkpoint is damaged: "_s + *problem);
        startedAt = resumeFrom->startedAt.toLocalTime();
        secondsBefore = resumeFrom->secondsBefore;
        const Crawler::Progress soFar = crawler.progress();
        log.line(u"Resuming the crawl that started "_s + startedAt.toString(u"yyyy-MM-dd HH:mm:ss"_s) +
                 u" from its checkpoint of " + resumeFrom->takenAt.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) +
                 u": " + QString::number(soFar.pagesCrawled) + u" pages crawled, " +
                 QString::number(soFar.linksChecked) + u" links checked, " + QString::number(soFar.urlsWaiting) +
                 u" URLs to ask");
        resumeFrom.reset(); // its copy of the crawl's state is no longer needed
    }
    bool checkpointWarned = false;
    bool checkpointWritten = false; // the last one is on the disk
    qsizetype checkpointBytes = 0;  // of the last one's crawl state
    // The stores' marks are taken in the same call that receives the crawl's state, so that the
    // two describe the same moment. The callback refers to local variables of execute(), which
    // must stay alive until run() returns.
    crawler.setCheckpointListener({options.checkpointIntervalMs, [&](const QByteArray& state) {
                                       checkpointBytes = state.size();
                                       const IoStatus written = checkpoints.write(
                                           state, stores.marks(), startedAt, secondsBefore + clock.elapsed() / 1000);
                                       // Tells of the latest attempt only: a failed write after a
                                       // good one sets it back to false, and an interrupted run
                                       // then does not offer to be resumed in the log.
                                       checkpointWritten = !written;
                                       // A failed checkpoint does not end the crawl. The warning
                                       // is given once, or a full disk would repeat it at each
                                       // interval.
                                       if (written && !checkpointWarned) {
                                           checkpointWarned = true;
                                           log.line(u"Warning: the crawl's checkpoint cannot be written, so a run "
                                                    u"broken off now goes on from an earlier one or cannot be "
                                                    u"resumed: "_s +
                                                    written->describe());
                                       }
                                   }});
    // The crawler asks the first two callbacks whether a snapshot is due and how long until the
    // next one, and hands its counts to the third, which stores them in last and publishes them.
    crawler.setProgressListener({[this] { return progress.isDue(); }, [this] { return progress.msUntilDue(); },
                                 [this](const Crawler::Progress& now) {
                                     last.pagesCrawled = now.pagesCrawled;
                                     last.linksChecked = now.linksChecked;
                                     last.brokenLinks = now.brokenLinks;
                                     last.urlsWaiting = now.urlsWaiting;
                                     publish(RunState::Running);
                                 }});
    log.line(u"Crawl started"_s);
    const Crawler::Outcome outcome = crawler.run();
    logRendering(log, crawler, options);
    // The size is rounded up to whole KiB: 1,536 bytes give (1,536 + 1,023) / 1,024 = 2. The time
    // is turned from nanoseconds into seconds, so 2,500,000,000 shows as 2.500.
    if (crawler.checkpointsTaken() > 0)
        log.line(u"Checkpoints: "_s + QString::number(crawler.checkpointsTaken()) + u" taken, " +
                 QString::number(double(crawler.checkpointNs()) / 1e9, 'f', 3) + u" s in all, the last of " +
                 QString::number((checkpointBytes + 1023) / 1024) + u" KiB");
    // Interrupted crawls and those that failed to write save what they learned too; only a crawl
    // that could not start is left out. A failed save is logged and does not change the outcome.
    if (remembered && outcome != Crawler::Outcome::StartFailed) {
        if (crawler.linksRemembered() > 0)
            log.line(QString::number(crawler.linksRemembered()) +
                     (options.rememberInternal ? u" links"_s : u" external links"_s) +
                     u" were answered from memory: good answers of the last "_s +
                     QString::number(options.maxCacheAgeHours) + u" hours");
        if (const IoStatus kept = remembered->save())
            log.line(u"The link results could not be remembered for the next run: "_s + kept->describe());
    }
    // Only Completed leaves the switch; the other outcomes return from within it.
    switch (outcome) {
    // The checkpoint is not discarded here, since a later run may go on from it.
    case Crawler::Outcome::Interrupted: {
        const QString why = stoppedReason();
        log.line(u"The crawl was stopped by "_s + StopSignals::signalName() + u" and did not complete.");
        if (checkpointWritten)
            log.line(u"It can be resumed from its checkpoint: Resume Run, or "_s + EngineContract::engineName() + u' ' +
                     EngineContract::configOptionPrefix() + options.projectFile + u' ' +
                     EngineContract::resumeOption());
        // Has to come before publish(), because it fills last with the report's totals. The
        // waiting count is then set to zero, as this run will ask for no more URLs.
        const ExitStatus status = reportUnfinished(config, crawler, stores, ExitStatus::Interrupted, why);
        last.urlsWaiting = 0;
        publish(RunState::Stopped, why);
        return status;
    }
    case Crawler::Outcome::StartFailed:
        checkpoints.discard(); // nothing to go on from
        return fail(ExitStatus::CrawlFailed, crawler.startFailure());
    // The status returned by reportUnfinished() is not needed: the call is made for the partial
    // reports and the totals in last, which fail() then publishes along with the reason.
    case Crawler::Outcome::WriteFailed: {
        const QString why = u"the crawl cannot be recorded: "_s + crawler.writeFailure().describe();
        reportUnfinished(config, crawler, stores, ExitStatus::FileError, why);
        return fail(ExitStatus::FileError, why);
    }
    case Crawler::Outcome::Completed:
        break;
    }

    // A stop asked for from here on is too late to shorten the run: the reports of the whole crawl
    // are written and the run completes. Its time is measured once, when the crawl ended: the
    // report's "Time taken" and the log's summary sentence give the same.
    ReportInput input = reportInput(config, crawler, stores);
    // The last run's record has to be read before writeRunRecord() replaces it at the same path,
    // and put into input before the reports that compare with it are written.
    const QString recordPath = runRecordPath(config.infoStoreDir, config.project.ProjectName);
    input.lastRun = readLastRun(recordPath);
    if (const IoStatus written = writeReports(config.outputDir, input))
        return fail(ExitStatus::FileError, u"cannot write the reports: "_s + written->describe());
    if (!options.junitFile.isEmpty()) {
        if (const IoStatus written = writeJUnitReport(options.junitFile, input))
            return fail(ExitStatus::FileError, u"cannot write the JUnit file: "_s + written->describe());
    }
    // Written after the reports, so a run whose reports failed does not become the one that the
    // next run compares with.
    if (const IoStatus kept = writeRunRecord(recordPath, recordOfRun(input, input.index, QDateTime::currentDateTime())))
        log.line(u"Warning: this run's broken links cannot be kept for the next run to compare with: "_s +
                 kept->describe());

    // The stores work in the folder that discard() removes, so they are closed first; on Windows a
    // file that is still open can usually not be deleted.
    stores.close();
    if (const IoStatus removed = checkpoints.discard())
        log.line(u"Warning: the crawl's files cannot be removed: "_s + removed->describe());
    log.summary(EngineContract::summarySentence(config.project.ProjectName, input.seconds));
    logTotals(log, input);
    log.line(u"Reports written to "_s + config.outputDir + u'/' + EngineContract::reportMainPage());
    // Asked after the summary and totals, so that a failure to write those lines counts too. The
    // run then ends with FileError although its reports are written, and fail() is bypassed
    // because it would write to the failed log.
    if (log.failure()) {
        printError(u"cannot write the log: "_s + log.failure()->describe());
        publish(RunState::Failed, u"the log cannot be written: "_s + log.failure()->describe());
        return ExitStatus::FileError;
    }
    // Clears what the last snapshot left, such as URLs still waiting, before the final totals are
    // set from the report.
    last = {};
    last.pagesCrawled = input.pagesCrawled;
    last.linksChecked = input.checkedTotal();
    last.brokenLinks = input.brokenTotal();
    publish(RunState::Completed);
    // The progress file already says Completed, and broken links change only the exit status:
    // three broken internal targets end the run with 6, none with 0.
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
    // There are three results: an error, success without a record, and success with one. Only the
    // error gives a warning; a missing record is normal for a first run and passes silently.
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

// The stop handling is installed first, so a signal that arrives during the preparations is noted
// and found by execute() before the crawl.
ExitStatus runEngine(const EngineOptions& options)
{
    StopSignals::install();
    EngineLock lock;
    // A returned value means the lock was not obtained. Either the lock file could not be created,
    // which is a FileError, or another engine holds it, which is Busy.
    if (const std::optional<EngineLockRefusal> refused = lock.acquire(EngineContract::lockFileName())) {
        if (!refused->heldByAnother()) {
            printError(u"cannot create the lock file: "_s + refused->problem);
            return ExitStatus::FileError;
        }
        // Its log, log pointer, progress file and reports are the other engine's: this one writes none.
        printError(EngineContract::otherEngineAtWork(refused->holderPid) +
                   u"; only one runs at a time, so this one ends and leaves its files alone");
        return ExitStatus::Busy;
    }
    // Created only once the lock is held, and declared after it, so the log and progress file are
    // done with before the lock is released.
    Run run(options);
    return run.execute();
}
