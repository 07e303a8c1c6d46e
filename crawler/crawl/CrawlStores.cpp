#include "CrawlStores.h"

#include "platform/FileTree.h"

#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The scratch files and folders the stores make in the store folder: "<store>-XXXXXX.tmp" and
// "copies-XXXXXX", the Xs letters and digits. No other file there (a project's record of its last run,
// "<project>.last-run.json") has such a name.
bool isScratchName(const QString& name)
{
    static const QRegularExpression scratch(u"^(?:copies-[A-Za-z0-9]{6}|[a-z]+-[A-Za-z0-9]{6}\\.tmp)$"_s);
    return scratch.match(name).hasMatch();
}

} // namespace

IoResult<int> CrawlStores::removeLeftOvers(const QString& folder)
{
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!isScratchName(entry.fileName()))
            continue;
        if (IoStatus status = removeTree(entry.filePath()))
            return *status;
        ++removed;
    }
    return removed;
}

IoStatus CrawlStores::open(const QString& infoStoreFolder, const QString& crawlFolder, bool stageCopies, bool keepWords,
                           const std::optional<StoreMarks>& resumeFrom)
{
    const IoResult<int> removed = removeLeftOvers(infoStoreFolder);
    if (!removed.ok())
        return removed.error();
    m_leftOversRemoved = removed.value();
    const StoreMarks from = resumeFrom.value_or(StoreMarks{});
    if (IoStatus status = links.openAt(crawlFolder + u"/links"_s, from.links))
        return status;
    if (IoStatus status = fragmentLinks.openAt(crawlFolder + u"/fragments"_s, from.fragmentLinks))
        return status;
    // Written by the reports alone: a scratch file of each run.
    if (IoStatus status = missingAnchorLinks.open(crawlFolder, u"missing"_s))
        return status;
    if (keepWords) {
        if (IoStatus status = words.openAt(crawlFolder + u"/words"_s, from.words))
            return status;
    }
    if (stageCopies) {
        const QString staging = crawlFolder + u"/copies"_s;
        if (!QDir().mkpath(staging))
            return IoError{staging, u"the folder cannot be created"_s};
        m_staging = staging;
    }
    return std::nullopt;
}

QString CrawlStores::stagedPath(UrlId id) const
{
    return m_staging.isEmpty() ? QString() : m_staging + u'/' + QString::number(id);
}

void CrawlStores::syncToDisk()
{
    links.sync();
    fragmentLinks.sync();
    if (words.isOpen())
        words.sync();
    if (!m_staging.isEmpty())
        syncFileSystemOf(m_staging);
}
