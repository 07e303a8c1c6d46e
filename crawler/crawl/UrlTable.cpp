/*
 * Gives each distinct URL a small number and finds it again through a hash index, then follows the
 * redirects recorded between those numbers. find and intern both hash the URL and let slotOf walk
 * the index to its slot or to an empty one; intern alone fills the empty one, growing the index
 * first when needed. resolveOutcome and redirectChain only read the table, moving from record to
 * record by redirectTo.
 */
#include "UrlTable.h"

#include "web/AsciiBytes.h"
#include "web/ShownUrl.h"

#include <QSet>

#include <cstring>

using namespace Qt::StringLiterals;

UrlTable::UrlTable(const UrlRules& rules) : m_caseSensitive(rules.caseSensitive), m_slots(64) {}

// FNV-1a over the key's bytes (lower case unless the server is case-sensitive), then mixed so that
// the low bits, which pick the slot, depend on every byte.
quint64 UrlTable::keyHash(QByteArrayView url) const
{
    quint64 hash = 14695981039346656037ull;
    for (const char c : url) {
        hash ^= uchar(m_caseSensitive ? c : asciiLower(c));
        hash *= 1099511628211ull;
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash;
}

bool UrlTable::sameKey(QByteArrayView a, QByteArrayView b) const
{
    if (a.size() != b.size())
        return false;
    if (a.isEmpty()) // no bytes, and maybe no data to compare
        return true;
    // The crawl's URLs come normalised, so a match is nearly always byte for byte.
    if (std::memcmp(a.data(), b.data(), size_t(a.size())) == 0)
        return true;
    if (m_caseSensitive)
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

size_t UrlTable::slotOf(QByteArrayView url, quint64 hash) const
{
    // The number of slots is a power of two, so the mask wraps the walk around the end. The loop
    // has no other bound: it ends because the index is at most half full and an empty slot is
    // always met.
    const size_t mask = m_slots.size() - 1;
    for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.id == NoUrl || (slot.hash == quint32(hash >> 32) && sameKey((*this)[slot.id].url, url)))
            return at;
    }
}

void UrlTable::growIndex()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.id == NoUrl)
            continue;
        // Hashed anew, because a slot keeps only the upper 32 bits and the lower ones choose the
        // place. The keys are known to differ, so the first empty slot will do.
        size_t at = size_t(keyHash((*this)[slot.id].url)) & mask;
        while (m_slots[at].id != NoUrl)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}

UrlId UrlTable::find(QByteArrayView url) const
{
    return m_slots[slotOf(url, keyHash(url))].id;
}

UrlId UrlTable::intern(const QByteArray& url, bool* isNew)
{
    const quint64 hash = keyHash(url);
    size_t at = slotOf(url, hash);
    if (m_slots[at].id != NoUrl) {
        *isNew = false;
        return m_slots[at].id;
    }
    // Keeps the index at most half full: with 64 slots the 33rd URL gives 66 > 64 and doubles it
    // to 128. The slot found before is then void and is looked up again.
    if (2 * (size_t(m_size) + 1) > m_slots.size()) {
        growIndex();
        at = slotOf(url, hash);
    }
    const UrlId id = m_size++;
    // Ids are handed out in sequence, so a new block is needed just when the id is the first of
    // one: id 1024 gives 1024 >> 10 = 1 while one block exists.
    if ((id >> BlockBits) == m_blocks.size())
        m_blocks.push_back(std::make_unique<UrlRecord[]>(size_t(BlockMask) + 1));
    (*this)[id].url = url;
    m_slots[at] = {id, quint32(hash >> 32)};
    *isNew = true;
    return id;
}

quint16 UrlTable::mediaTypeNumber(QByteArrayView type)
{
    if (type.isEmpty())
        return 0;
    // Types that agree in their first MaxMediaTypeLength bytes share one number.
    const QByteArray kept = type.first(qMin(type.size(), MaxMediaTypeLength)).toByteArray();
    const auto found = m_mediaTypeNumbers.constFind(kept);
    if (found != m_mediaTypeNumbers.cend())
        return *found;
    // The list starts with the empty type at 0, so its size may reach 1025: the real types take
    // the numbers 1 to 1024.
    if (m_mediaTypes.size() > size_t(MaxMediaTypes))
        return 0;
    const auto number = quint16(m_mediaTypes.size());
    m_mediaTypes.push_back(kept);
    m_mediaTypeNumbers.insert(kept, number);
    return number;
}

QByteArray UrlTable::mediaType(quint16 number) const
{
    return number < m_mediaTypes.size() ? m_mediaTypes[number] : QByteArray();
}

LinkOutcome resolveOutcome(const UrlTable& table, UrlId id)
{
    const UrlRecord& first = table[id];
    if (first.redirectTo == NoUrl)
        return {first.category, id, first.detail};
    QSet<UrlId> seen{id};
    UrlId at = first.redirectTo;
    while (table[at].redirectTo != NoUrl) {
        // Each turn adds a new id to seen, so the walk ends even on a loop. For A to B to A, it
        // starts at B, comes back to A and reports the loop there.
        if (seen.contains(at))
            return {LinkCategory::Broken, at,
                    u"redirect loop through "_s + QString::fromLatin1(shownUrl(table[at].url))};
        seen.insert(at);
        at = table[at].redirectTo;
    }
    const UrlRecord& last = table[at];
    const QString target = QString::fromLatin1(shownUrl(last.url));
    // The end of the chain decides: a good or unchecked end makes the link Redirected, while a
    // failed one passes its own category and detail on to the link.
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

std::vector<UrlId> redirectChain(const UrlTable& table, UrlId id)
{
    std::vector<UrlId> chain{id};
    QSet<UrlId> seen{id};
    // The list starts with id itself, so this test lets it grow to 21 entries, which is 20 hops.
    for (UrlId at = table[id].redirectTo; at != NoUrl && chain.size() <= size_t(2 * MaxRedirectHops);
         at = table[at].redirectTo) {
        // Added before the test for a repeat, so that A to B to A is listed as A, B, A.
        chain.push_back(at);
        if (seen.contains(at))
            break;
        seen.insert(at);
    }
    return chain;
}
