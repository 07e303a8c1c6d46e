#include "LogSummary.h"

#include "contract/EngineContract.h"
#include "platform/SystemText.h"

using namespace Qt::StringLiterals;

namespace {

// The phrase that opens the summary sentence, with the blank after it, in lower case.
constexpr QStringView SentenceOpening = u"crawl of project ";

// ECMAScript's \s: white space and line terminators, the Unicode space separators among them.
bool isEcmaWhiteSpace(char16_t c)
{
    switch (c) {
    case 0x09:
    case 0x0a:
    case 0x0b:
    case 0x0c:
    case 0x0d:
    case 0x20:
    case 0xa0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
    case 0xfeff:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200a;
    }
}

// ECMAScript's ignore-case comparison without the unicode flag never maps a character outside ASCII
// onto one inside it, so for this ASCII phrase it is exactly ASCII case-folding.
bool opensSentenceAt(QStringView log, qsizetype at)
{
    for (qsizetype k = 0; k < SentenceOpening.size(); ++k) {
        const char16_t c = log[at + k].unicode();
        const char16_t expected = SentenceOpening[k].unicode();
        if (c != expected && !(expected >= u'a' && expected <= u'z' && c == expected - (u'a' - u'A')))
            return false;
    }
    return true;
}

// The next place at or after from where the sentence opens.
qsizetype findOpening(QStringView log, qsizetype from)
{
    // The case-insensitive search folds case more widely than needed; the check narrows it down.
    for (qsizetype at = log.indexOf(SentenceOpening, from, Qt::CaseInsensitive); at >= 0;
         at = log.indexOf(SentenceOpening, at + 1, Qt::CaseInsensitive)) {
        if (opensSentenceAt(log, at))
            return at;
    }
    return -1;
}

} // namespace

QString readTextFile(const QString& path)
{
    if (path.contains(QChar(u'\0')))
        return {}; // no file system has such a name
    IoResult<QString> text = readSystemTextFile(path);
    return text.ok() ? std::move(text.value()) : QString();
}

QString latestLogPath(const QString& workFolder)
{
    const QString pointer = readTextFile(EngineContract::logPointerPath(workFolder));
    return pointer.isEmpty() ? QString() : EngineContract::logPathFromPointer(workFolder, pointer);
}

QString readLatestLog(const QString& workFolder)
{
    const QString path = latestLogPath(workFolder);
    return path.isEmpty() ? QString() : readTextFile(path);
}

QString summaryTimeTaken(const QString& log)
{
    // A sentence opening at `at` fits when: at >= 1; the token after the opening is the longest run
    // of non-white-space there, is not empty and is followed by a blank (a shorter token would be
    // followed by a non-white-space character); the time runs from after that blank to the first full
    // stop, is not empty, and the full stop is not the log's last character. Backtracking from the
    // greedy leading piece tries openings from the end, so the last fitting one gives the match.
    //
    // Each opening is scanned once: a token cannot reach past the next opening (which holds blanks),
    // and the first full stop after the time's start is remembered, as those starts only grow.
    const qsizetype size = log.size();
    qsizetype timeStart = -1;
    qsizetype timeEnd = -1;
    qsizetype fullStop = -1; // the first full stop at or after the last time start looked at, or size
    for (qsizetype at = findOpening(log, 1); at >= 0; at = findOpening(log, at + 1)) {
        const qsizetype tokenStart = at + SentenceOpening.size();
        qsizetype tokenEnd = tokenStart;
        while (tokenEnd < size && !isEcmaWhiteSpace(log[tokenEnd].unicode()))
            ++tokenEnd;
        if (tokenEnd == tokenStart || tokenEnd == size || log[tokenEnd] != u' ')
            continue;
        const qsizetype start = tokenEnd + 1;
        if (fullStop < start) {
            fullStop = log.indexOf(u'.', start);
            if (fullStop < 0)
                fullStop = size;
        }
        if (fullStop == size)
            break; // no full stop follows, so no later opening can fit either
        if (fullStop > start && fullStop + 1 < size) {
            timeStart = start;
            timeEnd = fullStop;
        }
    }
    if (timeStart < 0)
        return log; // shared, not copied
    return log.mid(timeStart, timeEnd - timeStart);
}

QString completedStatusText(QStringView timeTaken)
{
    return u"Time Taken: "_s + timeTaken + u"       Web Crawling Completed?: Yes";
}

QString notCompletedStatusText()
{
    return u"Time Taken: Unknown       Web Crawling Completed?: No"_s;
}

QString unreadableLogText()
{
    return u"<unable to read contents of log file>"_s;
}

LogViewText logViewForLog(const QString& log)
{
    if (log.isEmpty())
        return {unreadableLogText(), std::nullopt};
    if (!log.contains(EngineContract::completionPhrase()))
        return {log, notCompletedStatusText()};
    return {log, completedStatusText(summaryTimeTaken(log))};
}
