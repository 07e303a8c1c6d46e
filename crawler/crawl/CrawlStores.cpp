#include "CrawlStores.h"

using namespace Qt::StringLiterals;

IoStatus CrawlStores::open(const QString& folder, bool stageCopies, bool keepWords)
{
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
