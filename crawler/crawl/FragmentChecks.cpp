/*
 * Gathers the anchor hashes of pages and the target and fragment pairs that links name, so that
 * the two can be matched later. Anchors lie in one flat vector, of which m_pages gives each page
 * its slice; pairs lie in a hash set with open addressing. addAnchors and addLink fill them within
 * fixed bounds, and find and hasLink search them. writeTo and readFrom carry both through a
 * checkpoint and must keep the same field order.
 */
#include "FragmentChecks.h"

#include <QDataStream>

#include <algorithm>

namespace {

// A slot comes from the low bits of the result, and a key's low bits are the fragment hash alone.
// The shifts mix the target in, so one fragment named on many targets does not crowd into
// neighbouring slots.
size_t slotHash(quint64 key)
{
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return size_t(key);
}

} // namespace

void FragmentChecks::addAnchors(UrlId page, std::vector<quint32> hashes, Cut cut)
{
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    PageAnchors entry;
    entry.offset = quint32(m_anchors.size());
    entry.cut = Cut::AllAnchors;
    // A page that does not fit whole keeps nothing: its count stays 0 and its cut AllAnchors, so
    // find() answers Unknown, not Missing.
    if (m_anchors.size() + hashes.size() <= MaxAnchors) {
        m_anchors.insert(m_anchors.end(), hashes.cbegin(), hashes.cend());
        entry.count = quint32(hashes.size());
        entry.cut = cut;
    }
    m_pages.insert(page, entry); // a page read again replaces what it had; its old hashes stay unused
}

void FragmentChecks::addLink(UrlId target, quint32 hash)
{
    if (m_linkCount >= MaxLinks) {
        m_linksPastBound += hasLink(target, hash) ? 0 : 1;
        return;
    }
    // Growing in time leaves empty slots for each probe to stop at: the first pair makes 64 slots,
    // the 33rd makes 128. The size stays a power of two because the mask depends on it.
    if (2 * (m_linkCount + 1) > m_links.size()) {
        std::vector<quint64> old(qMax<size_t>(64, m_links.size() * 2), EmptySlot);
        old.swap(m_links);
        const size_t mask = m_links.size() - 1;
        for (const quint64 key : old) {
            if (key == EmptySlot)
                continue;
            size_t at = slotHash(key) & mask;
            while (m_links[at] != EmptySlot)
                at = (at + 1) & mask;
            m_links[at] = key;
        }
    }
    const quint64 wanted = key(target, hash);
    const size_t mask = m_links.size() - 1;
    for (size_t at = slotHash(wanted) & mask;; at = (at + 1) & mask) {
        if (m_links[at] == wanted)
            return;
        if (m_links[at] == EmptySlot) {
            m_links[at] = wanted;
            ++m_linkCount;
            return;
        }
    }
}

bool FragmentChecks::hasLink(UrlId target, quint32 hash) const
{
    // With no slots the mask would wrap round and index into an empty vector.
    if (m_links.empty())
        return false;
    const quint64 wanted = key(target, hash);
    const size_t mask = m_links.size() - 1;
    for (size_t at = slotHash(wanted) & mask; m_links[at] != EmptySlot; at = (at + 1) & mask) {
        if (m_links[at] == wanted)
            return true;
    }
    return false;
}

FragmentChecks::Anchor FragmentChecks::find(UrlId page, quint32 hash) const
{
    const auto found = m_pages.constFind(page);
    if (found == m_pages.cend())
        return Anchor::Unknown;
    const auto begin = m_anchors.cbegin() + found->offset;
    const auto end = begin + found->count;
    if (std::binary_search(begin, end, hash))
        return Anchor::Found;
    // A hit counts even on a cut page, but a miss proves something only when all the page's
    // anchors were kept.
    return found->cut == Cut::None ? Anchor::Missing : Anchor::Unknown;
}

FragmentChecks::Cut FragmentChecks::cutOf(UrlId page) const
{
    return m_pages.value(page).cut;
}

namespace {

template <typename T> void writeVector(QDataStream& out, const std::vector<T>& values)
{
    out << quint64(values.size());
    out.writeRawData(reinterpret_cast<const char*>(values.data()), int(values.size() * sizeof(T)));
}

template <typename T> bool readVector(QDataStream& in, std::vector<T>& values, size_t most)
{
    quint64 size = 0;
    in >> size;
    // The size is checked before the resize, so a damaged count cannot ask for a huge allocation.
    if (in.status() != QDataStream::Ok || size > most)
        return false;
    values.resize(size_t(size));
    const auto bytes = qint64(size * sizeof(T));
    return in.readRawData(reinterpret_cast<char*>(values.data()), int(bytes)) == bytes;
}

} // namespace

void FragmentChecks::writeTo(QDataStream& out) const
{
    writeVector(out, m_anchors);
    out << quint64(m_pages.size());
    for (auto page = m_pages.cbegin(); page != m_pages.cend(); ++page)
        out << quint32(page.key()) << page->offset << page->count << quint8(page->cut);
    writeVector(out, m_links);
    out << quint64(m_linkCount) << m_linksPastBound << m_linksPastPageBound << m_pagesPastPageBound;
}

bool FragmentChecks::readFrom(QDataStream& in)
{
    *this = {};
    if (!readVector(in, m_anchors, MaxAnchors))
        return false;
    quint64 pages = 0;
    in >> pages;
    for (quint64 i = 0; i < pages && in.status() == QDataStream::Ok; ++i) {
        quint32 page = 0;
        PageAnchors entry;
        quint8 cut = 0;
        in >> page >> entry.offset >> entry.count >> cut;
        // Added in 64 bits, as the sum of two large 32-bit values could wrap and pass. The check
        // keeps find() inside m_anchors.
        if (quint64(entry.offset) + entry.count > m_anchors.size() || cut >= CutCount)
            return false;
        entry.cut = Cut(cut);
        m_pages.insert(UrlId(page), entry);
    }
    // The mask needs a power of two: 96 slots fail, since 96 & 95 is 64. An empty table passes.
    if (!readVector(in, m_links, 4 * MaxLinks) || (m_links.size() & (m_links.size() - 1)) != 0)
        return false;
    quint64 linkCount = 0;
    in >> linkCount >> m_linksPastBound >> m_linksPastPageBound >> m_pagesPastPageBound;
    m_linkCount = size_t(linkCount);
    const auto used = size_t(std::count_if(m_links.cbegin(), m_links.cend(), [](quint64 k) { return k != EmptySlot; }));
    return in.status() == QDataStream::Ok && used == m_linkCount;
}
