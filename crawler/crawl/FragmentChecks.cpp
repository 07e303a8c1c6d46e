#include "FragmentChecks.h"

#include <algorithm>

namespace {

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
    return found->cut == Cut::None ? Anchor::Missing : Anchor::Unknown;
}

FragmentChecks::Cut FragmentChecks::cutOf(UrlId page) const
{
    return m_pages.value(page).cut;
}
