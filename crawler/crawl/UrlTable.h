#pragma once

#include "web/CrawlUrl.h"
#include "web/LinkCategory.h"
#include "web/MediaType.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <limits>
#include <memory>
#include <vector>

using UrlId = quint32;
constexpr UrlId NoUrl = std::numeric_limits<UrlId>::max();

// A body size that no answer gave.
constexpr quint32 UnknownBodySize = std::numeric_limits<quint32>::max();
// Sizes from here up are kept as this: "4 GiB or more".
constexpr quint32 LargestBodySize = UnknownBodySize - 1;

// What the crawl knows of one distinct URL. The table holds one of these per URL and nothing per
// page body, so the crawl's memory grows with the number of distinct URLs only: 96 bytes of record,
// the URL's bytes (with their heap block), a page's title, and 8 to 16 bytes of index.
struct UrlRecord
{
    QByteArray url; // normalised, encoded, with any password: for the fetcher; readers see shownUrl(url)
    QString title;  // of a crawled page
    QString detail; // why it failed, the robots.txt rule that excluded it, where it redirected
    UrlId redirectTo = NoUrl;
    quint32 responseMs = 0;              // how long its last request took
    quint32 bodyBytes = UnknownBodySize; // the size of its last answer's body, up to LargestBodySize
    qint16 status = 0;                   // the HTTP status of its answer, 0 when none came
    quint16 mediaType = 0;               // its last answer's media type, as UrlTable::mediaType() names it; 0 for none
    LinkCategory category = LinkCategory::Unchecked;
    CopyType copy = CopyType::None; // the body is staged for the HTML Help report as this type
    quint8 redirectDepth = 0;       // hops from the link that led here through redirects
    quint8 retries = 0;             // retries made after a 429 or 503 answer
    bool internal : 1 = false;      // in the crawl's scope
    bool wantsPage : 1 = false;     // found by a link the crawl follows: fetched whole and parsed when HTML
    bool queued : 1 = false;        // waiting for a fetch
    bool dispatched : 1 = false;    // a fetch has been started
    bool fetched : 1 = false;       // an answer or a failure is recorded
    bool usedGet : 1 = false;       // checked with GET (HEAD was refused or a page was wanted)
    bool isPage : 1 = false;        // fetched and parsed as an HTML page
    bool noindex : 1 = false;       // the page asked to be left out of indexes
    bool truncated : 1 = false;     // the body was longer than the cap
    bool wantsCopy : 1 = false;     // an image or style sheet of a page that is copied for the HTML Help report
    bool rechecked : 1 = false;     // asked once more at the end of the crawl after a failure that may pass
    bool remembered : 1 = false;    // its good answer came from an earlier run (crawl/LinkResultCache), not a request
    bool inProgress : 1 = false;    // its request or the reading of its page is under way: asked again on resuming
    bool inSitemap : 1 = false;     // listed in a sitemap of the site
    bool linkedTo : 1 = false;      // a page the crawl read links to it by an anchor or a frame
    bool looksMissing : 1 = false;  // a page answered 200 that reads as its host's answer for a missing page
};

// The crawl's URLs, each under its key (urlKey under the project's rules). Records live in blocks
// that never move, so a record stays where it is while the table grows, and growing copies nothing
// but the index. The index holds ids and hashes only: the key is computed from the record's URL.
class UrlTable
{
public:
    explicit UrlTable(const UrlRules& rules);

    // The record of url (normalised, encoded), added when new; isNew tells which.
    UrlId intern(const QByteArray& url, bool* isNew);
    // The record of url, or NoUrl.
    UrlId find(QByteArrayView url) const;

    UrlRecord& operator[](UrlId id) { return m_blocks[id >> BlockBits][id & BlockMask]; }
    const UrlRecord& operator[](UrlId id) const { return m_blocks[id >> BlockBits][id & BlockMask]; }
    UrlId size() const { return m_size; }

    // The number under which a record keeps a media type ("text/html"): the few types of a crawl are
    // kept once each. Past MaxMediaTypes distinct ones, or for an empty type, it is 0.
    quint16 mediaTypeNumber(QByteArrayView type);
    // The media type kept under number, empty for 0.
    QByteArray mediaType(quint16 number) const;
    static constexpr int MaxMediaTypes = 1024;
    static constexpr qsizetype MaxMediaTypeLength = 100;

private:
    static constexpr int BlockBits = 10;
    static constexpr UrlId BlockMask = (UrlId(1) << BlockBits) - 1;
    struct Slot
    {
        UrlId id = NoUrl;
        quint32 hash = 0;
    };

    quint64 keyHash(QByteArrayView url) const;
    bool sameKey(QByteArrayView a, QByteArrayView b) const;
    size_t slotOf(QByteArrayView url, quint64 hash) const; // where url is, or the empty slot for it
    void growIndex();

    bool m_caseSensitive = false;
    std::vector<std::unique_ptr<UrlRecord[]>> m_blocks;
    UrlId m_size = 0;
    std::vector<Slot> m_slots; // open addressing, a power of two in size, at most half full
    std::vector<QByteArray> m_mediaTypes{QByteArray()};
    QHash<QByteArray, quint16> m_mediaTypeNumbers;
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

// The URLs a link to id leads through: id, then each redirect's target in turn, to where the chain
// ends. A loop ends the list at the first URL met again, listed a second time so that the loop shows.
// Like walkRedirectChain, it lists at most 2 * MaxRedirectHops hops: a longer chain's last URL
// still has a redirectTo.
std::vector<UrlId> redirectChain(const UrlTable& table, UrlId id);
