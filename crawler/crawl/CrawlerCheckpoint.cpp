// The crawler's state in a checkpoint, and a crawl taken up from one.
#include "crawl/Crawler.h"

#include "crawl/CrawlLog.h"
#include "crawl/CrawlStores.h"

#include <QDataStream>
#include <QIODevice>

using namespace Qt::StringLiterals;

namespace {

// The layout of the state below; a checkpoint of another layout is refused, never half read.
constexpr quint32 StateMagic = 0x4b535743; // "KSWC"
constexpr quint32 StateVersion = 1;
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;

// A record's yes/no facts, one bit each; queued is not among them, since the queues are rebuilt.
enum RecordBit : quint32
{
    Internal = 1u << 0,
    WantsPage = 1u << 1,
    Dispatched = 1u << 2,
    Fetched = 1u << 3,
    UsedGet = 1u << 4,
    IsPage = 1u << 5,
    Noindex = 1u << 6,
    Truncated = 1u << 7,
    WantsCopy = 1u << 8,
    Rechecked = 1u << 9,
    Remembered = 1u << 10,
    InProgress = 1u << 11,
    InSitemap = 1u << 12,
    LooksMissing = 1u << 13,
    LinkedTo = 1u << 14,
};

quint32 bitsOf(const UrlRecord& r)
{
    const auto bit = [](bool on, RecordBit b) { return on ? quint32(b) : 0u; };
    return bit(r.internal, Internal) | bit(r.wantsPage, WantsPage) | bit(r.dispatched, Dispatched) |
           bit(r.fetched, Fetched) | bit(r.usedGet, UsedGet) | bit(r.isPage, IsPage) | bit(r.noindex, Noindex) |
           bit(r.truncated, Truncated) | bit(r.wantsCopy, WantsCopy) | bit(r.rechecked, Rechecked) |
           bit(r.remembered, Remembered) | bit(r.inProgress, InProgress) | bit(r.inSitemap, InSitemap) |
           bit(r.looksMissing, LooksMissing) | bit(r.linkedTo, LinkedTo);
}

void setBits(UrlRecord& r, quint32 bits)
{
    r.internal = bits & Internal;
    r.wantsPage = bits & WantsPage;
    r.dispatched = bits & Dispatched;
    r.fetched = bits & Fetched;
    r.usedGet = bits & UsedGet;
    r.isPage = bits & IsPage;
    r.noindex = bits & Noindex;
    r.truncated = bits & Truncated;
    r.wantsCopy = bits & WantsCopy;
    r.rechecked = bits & Rechecked;
    r.remembered = bits & Remembered;
    r.inProgress = bits & InProgress;
    r.inSitemap = bits & InSitemap;
    r.looksMissing = bits & LooksMissing;
    r.linkedTo = bits & LinkedTo;
}

void writeIds(QDataStream& out, const std::vector<UrlId>& ids)
{
    out << quint32(ids.size());
    for (const UrlId id : ids)
        out << quint32(id);
}

// Ids read back, each below size; false when one is not.
bool readIds(QDataStream& in, UrlId size, std::vector<UrlId>& ids)
{
    quint32 count = 0;
    in >> count;
    ids.clear();
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint32 id = 0;
        in >> id;
        if (id >= size)
            return false;
        ids.push_back(id);
    }
    return in.status() == QDataStream::Ok;
}

} // namespace

QByteArray Crawler::checkpointState() const
{
    QByteArray state;
    // About the last one's size and a little more: growing a large buffer by doubling costs more than
    // writing it.
    state.reserve(m_lastStateBytes + m_lastStateBytes / 8 + 64 * 1024);
    QDataStream out(&state, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << StateMagic << StateVersion << quint32(m_start) << quint32(m_startChainEnd);
    out << quint32(m_scope.hostKeys().size());
    for (const QString& host : m_scope.hostKeys())
        out << host;
    out << m_pagesCrawled << m_requests << m_verdicts << m_broken << m_remembered;

    // Media types by number, so that the records' numbers mean the same when read back.
    quint16 mediaTypes = 1;
    while (mediaTypes < UrlTable::MaxMediaTypes && !m_urls.mediaType(mediaTypes).isEmpty())
        ++mediaTypes;
    out << quint16(mediaTypes - 1);
    for (quint16 number = 1; number < mediaTypes; ++number)
        out << m_urls.mediaType(number);

    out << quint32(m_urls.size());
    for (UrlId id = 0; id < m_urls.size(); ++id) {
        const UrlRecord& r = m_urls[id];
        out << r.url << r.title << r.detail << quint32(r.redirectTo) << r.responseMs << r.bodyBytes << r.status
            << r.mediaType << quint8(r.category) << quint8(r.copy) << r.redirectDepth << r.retries << bitsOf(r);
    }

    const OriginQueue::TimePoint now = Clock::now();
    out << quint32(m_origins.size());
    for (const OriginQueue& origin : m_origins) {
        origin.writeTo(out, now);
        writeIds(out, origin.waiting());
    }
    writeIds(out, m_transient);
    writeIds(out, m_rechecked);
    m_stores.fragments.writeTo(out);
    m_lastStateBytes = state.size();
    return state;
}

std::optional<QString> Crawler::resumeFrom(const QByteArray& state)
{
    QDataStream in(state);
    in.setVersion(StreamVersion);
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic >> version;
    if (magic != StateMagic || version != StateVersion)
        return u"it was written by another version of the engine"_s;
    const auto damaged = [](const QString& what) -> QString { return u"its "_s + what + u" do not hold together"; };

    quint32 start = 0;
    quint32 chainEnd = 0;
    quint32 hosts = 0;
    in >> start >> chainEnd >> hosts;
    std::vector<QString> hostKeys;
    for (quint32 i = 0; i < hosts && in.status() == QDataStream::Ok; ++i)
        in >> hostKeys.emplace_back();
    m_scope.setHostKeys(std::move(hostKeys));
    in >> m_pagesCrawled >> m_requests >> m_verdicts >> m_broken >> m_remembered;

    quint16 mediaTypes = 0;
    in >> mediaTypes;
    for (quint16 number = 1; number <= mediaTypes && in.status() == QDataStream::Ok; ++number) {
        QByteArray type;
        in >> type;
        if (m_urls.mediaTypeNumber(type) != number)
            return damaged(u"media types"_s);
    }

    quint32 urls = 0;
    in >> urls;
    for (quint32 id = 0; id < urls && in.status() == QDataStream::Ok; ++id) {
        QByteArray url;
        in >> url;
        bool isNew = false;
        if (m_urls.intern(url, &isNew) != id || !isNew)
            return damaged(u"URLs"_s);
        noteNewUrl(url);
        UrlRecord& r = m_urls[id];
        quint32 redirectTo = 0;
        quint8 category = 0;
        quint8 copy = 0;
        quint32 bits = 0;
        in >> r.title >> r.detail >> redirectTo >> r.responseMs >> r.bodyBytes >> r.status >> r.mediaType >> category >>
            copy >> r.redirectDepth >> r.retries >> bits;
        if (category >= LinkCategoryCount || copy > quint8(LastCopyType) || r.mediaType > mediaTypes)
            return damaged(u"URLs"_s);
        r.redirectTo = redirectTo;
        r.category = LinkCategory(category);
        r.copy = CopyType(copy);
        setBits(r, bits);
    }
    if (in.status() != QDataStream::Ok)
        return u"it ends too early"_s;
    if (start >= urls || chainEnd >= urls)
        return damaged(u"start URLs"_s);
    m_start = start;
    m_startChainEnd = chainEnd;
    for (UrlId id = 0; id < m_urls.size(); ++id) {
        if (m_urls[id].redirectTo != NoUrl && m_urls[id].redirectTo >= m_urls.size())
            return damaged(u"redirects"_s);
    }

    // The origins in the order they were met, and their queues; then the URLs whose request or page
    // was under way are asked again, ahead of those that waited behind them.
    quint32 origins = 0;
    in >> origins;
    std::vector<std::vector<UrlId>> queues;
    for (quint32 i = 0; i < origins && in.status() == QDataStream::Ok; ++i) {
        OriginQueue& origin = m_origins.emplace_back(QByteArray(), m_limits, m_config.project.UseRobotsTextFile);
        origin.readFrom(in, Clock::now());
        m_originPending.push_back(false);
        m_originIndex.insert(origin.url(), int(i));
        if (!readIds(in, m_urls.size(), queues.emplace_back()))
            return damaged(u"queues"_s);
    }
    if (!readIds(in, m_urls.size(), m_transient) || !readIds(in, m_urls.size(), m_rechecked))
        return damaged(u"rechecks"_s);
    if (!m_stores.fragments.readFrom(in))
        return damaged(u"fragment checks"_s);
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return u"it ends too early or goes on too long"_s;

    for (UrlId id = 0; id < m_urls.size(); ++id) {
        UrlRecord& r = m_urls[id];
        if (r.inProgress) {
            r.inProgress = false;
            r.dispatched = false;
            enqueue(id);
        }
    }
    for (const std::vector<UrlId>& queue : queues) {
        for (const UrlId id : queue) {
            if (!m_urls[id].queued)
                enqueue(id);
        }
    }
    // What the crawl learnt of the links it remembers before the checkpoint goes back into the memory of
    // results, which was last saved before it.
    for (UrlId id = 0; id < m_urls.size(); ++id) {
        if (m_urls[id].fetched && !m_urls[id].remembered)
            keepInMemory(m_urls[id]);
    }
    m_resumed = true;
    return std::nullopt;
}

void Crawler::takeCheckpoint()
{
    if (!m_checkpoints.save)
        return;
    if (m_urlsWithPassword > 0) {
        // The checkpoint is a plain file, no place for a secret; the last one before such a URL stands.
        if (!m_checkpointsHeld) {
            m_checkpointsHeld = true;
            m_log.line(u"No more checkpoints are written: a URL of this crawl holds a password, which is never "
                       u"written to a file. A run broken off from now on goes on from an earlier checkpoint, if "
                       u"any, or starts afresh."_s);
        }
        m_sinceCheckpoint.restart();
        return;
    }
    QElapsedTimer took;
    took.start();
    m_stores.syncToDisk();
    if (writeFailed())
        return; // what the stores hold no longer matches the table
    m_checkpoints.save(checkpointState());
    ++m_checkpointsTaken;
    m_checkpointNs += took.nsecsElapsed();
    m_sinceCheckpoint.restart();
}

int Crawler::msUntilCheckpoint() const
{
    if (!m_checkpoints.save)
        return std::numeric_limits<int>::max();
    return int(qMax<qint64>(0, m_checkpoints.intervalMs - m_sinceCheckpoint.elapsed()));
}
