#pragma once

#include "crawl/UrlTable.h"

#include <QHash>

#include <vector>

class QDataStream;

// What the crawl needs to tell a link's #fragment from a missing anchor: the anchors (ids and
// <a name>) of each crawled page as hashes (web/PageAnchors), and each distinct pair of a target URL
// and a fragment hash that links name. A link may be found before or after the page it names is
// read, and its redirects may end at another page, so the pairs are judged once the crawl is over.
// Memory stays bounded whatever pages hold: a page keeps at most MaxPageAnchors anchors, all pages
// together MaxAnchors, and at most MaxLinks pairs are kept; past a bound a fragment is not judged, and
// the bound is counted (linksPastBound, cutOf) so the reports say what it left out.
class FragmentChecks
{
public:
    static constexpr size_t MaxAnchors = 8 * 1024 * 1024; // 32 MiB of hashes
    static constexpr size_t MaxLinks = 4 * 1024 * 1024;   // 64 MiB of index at most

    enum class Anchor
    {
        Found,
        Missing,
        Unknown
    };
    // Why the anchors of a page are not all known.
    enum class Cut : quint8
    {
        None,        // all known
        PageAnchors, // the page has more than MaxPageAnchors (web/PageAnchors)
        PageBody,    // the page's body was cut at the body size limit
        AllAnchors,  // the pages before it filled MaxAnchors: none of its anchors is kept
    };
    static constexpr int CutCount = int(Cut::AllAnchors) + 1;

    // The anchors of a crawled page, in any order, and what left some out.
    void addAnchors(UrlId page, std::vector<quint32> hashes, Cut cut);
    // A link to target whose fragment has this hash; past MaxLinks it is counted, not kept.
    void addLink(UrlId target, quint32 hash);

    // Whether page has the anchor; Unknown when its anchors are not all known (not read as a page,
    // or cut: cutOf says why).
    Anchor find(UrlId page, quint32 hash) const;
    // Why page's anchors are not all known; None as well for a page not read.
    Cut cutOf(UrlId page) const;

    // Whether some link named this fragment on target (false past MaxLinks).
    bool hasLink(UrlId target, quint32 hash) const;

    // Calls visit(target, hash) for every distinct pair added.
    template <typename Visit> void forEachLink(Visit visit) const
    {
        for (const quint64 key : m_links) {
            if (key != EmptySlot)
                visit(UrlId(key >> 32), quint32(key));
        }
    }
    size_t linkCount() const { return m_linkCount; }
    // Links to a fragment not kept because MaxLinks pairs were: once a page and pair.
    qint64 linksPastBound() const { return m_linksPastBound; }

    // Links to fragments that a page named past the most checked of one page (web/PageAnchors'
    // MaxPageFragmentLinks), left out when the page was read: counted here for the reports.
    void addLinksPastPageBound(qint64 links)
    {
        m_linksPastPageBound += links;
        m_pagesPastPageBound += links > 0 ? 1 : 0;
    }
    qint64 linksPastPageBound() const { return m_linksPastPageBound; }
    qint64 pagesPastPageBound() const { return m_pagesPastPageBound; }

    static quint64 key(UrlId target, quint32 hash) { return (quint64(target) << 32) | hash; }

    // Everything kept, for a crawl's checkpoint, and back; false when what is read does not hold
    // together (the stream's status says when it ended early).
    void writeTo(QDataStream& out) const;
    bool readFrom(QDataStream& in);

private:
    struct PageAnchors
    {
        quint32 offset = 0;
        quint32 count = 0;
        Cut cut = Cut::None;
    };
    static constexpr quint64 EmptySlot = ~quint64(0); // no target is NoUrl

    std::vector<quint32> m_anchors; // each page's hashes, sorted, one page after another
    QHash<UrlId, PageAnchors> m_pages;
    std::vector<quint64> m_links; // open addressing, a power of two in size, at most half full
    size_t m_linkCount = 0;
    qint64 m_linksPastBound = 0;
    qint64 m_linksPastPageBound = 0;
    qint64 m_pagesPastPageBound = 0;
};
