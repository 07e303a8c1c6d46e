#include "UrlTable.h"

#include <QSet>

using namespace Qt::StringLiterals;

UrlId UrlTable::intern(const QByteArray& key, const QByteArray& url, bool* isNew)
{
    const auto found = m_index.constFind(key);
    if (found != m_index.cend()) {
        *isNew = false;
        return *found;
    }
    const UrlId id = UrlId(m_records.size());
    m_records.push_back({});
    m_records.back().url = url;
    m_index.insert(key, id);
    *isNew = true;
    return id;
}

LinkOutcome resolveOutcome(const UrlTable& table, UrlId id)
{
    const UrlRecord& first = table[id];
    if (first.redirectTo == NoUrl)
        return {first.category, id, first.detail};
    QSet<UrlId> seen{id};
    UrlId at = first.redirectTo;
    while (table[at].redirectTo != NoUrl) {
        if (seen.contains(at))
            return {LinkCategory::Broken, at, u"redirect loop through "_s + QString::fromLatin1(table[at].url)};
        seen.insert(at);
        at = table[at].redirectTo;
    }
    const UrlRecord& last = table[at];
    const QString target = QString::fromLatin1(last.url);
    switch (last.category) {
    case LinkCategory::Ok:
        return {LinkCategory::Redirected, at, u"to "_s + target};
    case LinkCategory::Unchecked:
        return {LinkCategory::Redirected, at, u"to "_s + target + u" (not checked)"};
    case LinkCategory::Redirected:
        return {LinkCategory::Redirected, at, u"to "_s + target + u" (" + last.detail + u')'};
    default:
        return {last.category, at,
                u"redirected to "_s + target + (last.detail.isEmpty() ? QString() : u": " + last.detail)};
    }
}
