/*
 * Turns run data into status-area lines: a progress line from one snapshot, and a closing line
 * from the log's tail, the last snapshot and the way the run ended. Both functions work from their
 * arguments alone and share the helpers for counted nouns and clock times. The closing line
 * reports completion only when the lock file was removed and the log holds the completion phrase;
 * otherwise it gives a reason.
 */
#include "RunEndText.h"

#include "contract/EngineContract.h"
#include "run/LogSummary.h"

using namespace Qt::StringLiterals;

namespace {

QString counted(qint64 count, const QString& one, const QString& many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

// Whole seconds, rounded down: 8000 ms gives "0:08". 3725000 ms is 3725 seconds, so "2:05" is
// padded to "02:05" and becomes "1:02:05".
QString elapsedText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    const QString minutesAndSeconds =
        QString::number(seconds / 60 % 60) + u':' + QString::number(seconds % 60).rightJustified(2, u'0');
    return seconds >= 3600 ? QString::number(seconds / 3600) + u':' + minutesAndSeconds.rightJustified(5, u'0')
                           : minutesAndSeconds;
}

} // namespace

QString runProgressText(const EngineContract::RunProgress& progress)
{
    return u"Crawling: "_s + counted(progress.pagesCrawled, u"page"_s, u"pages"_s) + u", " +
           counted(progress.linksChecked, u"link checked"_s, u"links checked"_s) + u", " +
           QString::number(progress.brokenLinks) + u" broken, " + QString::number(progress.urlsWaiting) +
           u" waiting; " + elapsedText(progress.elapsedMs) + u" elapsed, " +
           QString::number(progress.pagesPerSecond(), 'f', 1) + u" pages a second";
}

QString runEndText(const QString& logTail, const std::optional<EngineContract::RunProgress>& last, RunEnd end)
{
    using State = EngineContract::RunProgress::State;
    if (end == RunEnd::LockRemoved && logTail.contains(EngineContract::completionPhrase())) {
        const QString timeTaken = summaryTimeTaken(logTail);
        QString text = u"Crawl completed"_s;
        // summaryTimeTaken() hands back its whole input when no sentence fits, so equality means
        // no time was found. The time may span line breaks, which simplified() folds into single
        // blanks.
        if (timeTaken != logTail)
            text += u" in "_s + timeTaken.simplified();
        // The counts are final only in a Completed snapshot; an earlier one would understate them.
        if (last && last->state == State::Completed)
            text += u": "_s + counted(last->pagesCrawled, u"page"_s, u"pages"_s) + u", " +
                    counted(last->brokenLinks, u"broken link"_s, u"broken links"_s);
        return text;
    }
    QString reason;
    // Forced comes first, so a reason in the snapshot cannot hide that the engine was ended.
    if (end == RunEnd::Forced)
        reason = u"the crawl engine did not stop when asked and was ended; the log so far is in View Log"_s;
    else if (last && (last->state == State::Stopped || last->state == State::Failed) && !last->reason.isEmpty())
        reason = last->reason;
    else if (end == RunEnd::Abandoned)
        reason = u"the crawl engine stopped without finishing; the log so far is in View Log"_s;
    else
        reason = u"the crawl engine gave no reason; see View Log"_s;
    return u"The crawl did not complete: "_s + reason;
}
