#include "CrawlStores.h"

using namespace Qt::StringLiterals;

QString CrawlStores::open(const QString& folder, bool stageCopies, bool keepWords)
{
    if (const QString problem = links.open(folder); !problem.isEmpty())
        return problem;
    if (keepWords) {
        if (const QString problem = words.open(folder); !problem.isEmpty())
            return problem;
    }
    if (stageCopies) {
        m_staging = std::make_unique<QTemporaryDir>(folder + u"/copies-XXXXXX"_s);
        if (!m_staging->isValid())
            return m_staging->path() + u": "_s + m_staging->errorString();
    }
    return {};
}

QString CrawlStores::stagedPath(UrlId id) const
{
    return m_staging ? m_staging->filePath(QString::number(id)) : QString();
}
