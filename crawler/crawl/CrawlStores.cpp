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

IoStatus CrawlStores::open(const QString& folder, bool stageCopies, bool keepWords)
{
    const IoResult<int> removed = removeLeftOvers(folder);
    if (!removed.ok())
        return removed.error();
    m_leftOversRemoved = removed.value();
    if (IoStatus status = links.open(folder))
        return status;
    if (IoStatus status = fragmentLinks.open(folder, u"fragments"_s))
        return status;
    if (IoStatus status = missingAnchorLinks.open(folder, u"missing"_s))
        return status;
    if (keepWords) {
        if (IoStatus status = words.open(folder))
            return status;
    }
    if (stageCopies) {
        m_staging = std::make_unique<QTemporaryDir>(folder + u"/copies-XXXXXX"_s);
        if (!m_staging->isValid())
            return IoError{m_staging->path(), m_staging->errorString()};
    }
    return std::nullopt;
}

QString CrawlStores::stagedPath(UrlId id) const
{
    return m_staging ? m_staging->filePath(QString::number(id)) : QString();
}
