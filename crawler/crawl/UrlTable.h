#pragma once

#include "web/CrawlUrl.h"
#include "web/LinkCategory.h"
#include "web/MediaType.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <limits>
#include <vector>

using UrlId = quint32;
constexpr UrlId NoUrl = std::numeric_limits<UrlId>::max();

// What the crawl knows of one distinct URL. The table holds one of these per URL and nothing per
// page body, so the crawl's memory grows with the number of distinct URLs only.
struct UrlRecord
{
    QByteArray url;    // normalised, encoded
    QString title;     // of a crawled page
    QString detail;    // why it failed, the robots.txt rule that excluded it, where it redirected
    UrlId redirectTo = NoUrl;
    qint16 status = 0; // the HTTP status of its answer, 0 when none came
    LinkCategory category = LinkCategory::Unchecked;
    quint8 redirectDepth = 0; // hops from the link that led here through redirects
    quint8 retries = 0;       // 429 retries made
    bool internal = false;    // in the crawl's scope
    bool wantsPage = false;   // found by a link the crawl follows: fetched whole and parsed when HTML
    bool queued = false;      // waiting for a fetch
    bool dispatched = false;  // a fetch has been started
    bool fetched = false;     // an answer or a failure is recorded
    bool usedGet = false;     // checked with GET (HEAD was refused or a page was wanted)
    bool isPage = false;      // fetched and parsed as an HTML page
    bool noindex = false;     // the page asked to be left out of indexes
    bool truncated = false;   // the body was longer than the cap
    bool wantsCopy = false;   // an image or style sheet of a page that is copied for the HTML Help report
    CopyType copy = CopyType::None; // the body is staged for the HTML Help report as this type
};

class UrlTable
{
public:
    // The record of url under key, added when new; isNew tells which.
    UrlId intern(const QByteArray& key, const QByteArray& url, bool* isNew);
    UrlId find(const QByteArray& key) const { return m_index.value(key, NoUrl); }

    UrlRecord& operator[](UrlId id) { return m_records[id]; }
    const UrlRecord& operator[](UrlId id) const { return m_records[id]; }
    UrlId size() const { return UrlId(m_records.size()); }

private:
    std::vector<UrlRecord> m_records;
    QHash<QByteArray, UrlId> m_index;
};

// Redirects one link may lead through before the crawl stops following it.
constexpr int MaxRedirectHops = 10;

// Visits id and then each URL its redirects lead to, in order, until visit returns false or the chain
// ends. A chain can join URLs that were met earlier by links of their own, each of which may redirect
// MaxRedirectHops times, so the walk allows twice that before it stops; a loop ends there too.
template <typename Visit> void walkRedirectChain(UrlTable& table, UrlId id, Visit visit)
{
    for (int hop = 0; id != NoUrl && hop < 2 * MaxRedirectHops; ++hop) {
        UrlRecord& record = table[id];
        if (!visit(id, record))
            return;
        id = record.redirectTo;
    }
}

// Where a URL's chain of redirects ends, and the category that the link itself gets: the end's own
// category when nothing redirected, Redirected when the chain ends on a good answer, the end's
// failure when it ends on one, Broken for a loop.
struct LinkOutcome
{
    LinkCategory category = LinkCategory::Unchecked;
    UrlId finalUrl = NoUrl;
    QString detail;
};

LinkOutcome resolveOutcome(const UrlTable& table, UrlId id);
