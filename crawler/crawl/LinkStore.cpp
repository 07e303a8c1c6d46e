/*
 * Writes each link as a short binary record appended to the store file, and reads the records back
 * in sequence through a Reader. A record starts with a head of fixed size that gives the lengths
 * of the text and fragment behind it, so records can only be walked from the start. forEach() is a
 * loop over a Reader, and the Reader refills one buffer in chunks and hands out one reused
 * LinkOccurrence.
 */
#include "LinkStore.h"

#include <cstring>

using namespace Qt::StringLiterals;

IoStatus LinkStore::open(const QString& folder, const QString& name)
{
    return m_file.open(folder, name + u"-XXXXXX.tmp"_s);
}

// A record: source and target (4 bytes each, native order), kind and element (1 byte each; the kind's
// top bit set for a link found only after rendering), text length and fragment length (2 bytes each),
// then the text and the fragment.
void LinkStore::add(UrlId source, UrlId target, LinkKind kind, HtmlElement element, QByteArrayView text,
                    QByteArrayView fragment, bool rendered)
{
    if (m_file.failure())
        return;
    const quint32 ids[2] = {source, target};
    const char kinds[2] = {char(quint8(kind) | (rendered ? RenderedBit : 0)), char(element)};
    // The lengths must fit 2 bytes, so a text of 70,000 bytes is stored as its first 65,535. The
    // cut counts bytes and may split a UTF-8 character.
    const quint16 lengths[2] = {quint16(qMin<qsizetype>(text.size(), 0xffff)),
                                quint16(qMin<qsizetype>(fragment.size(), 0xffff))};
    constexpr qsizetype Head = RecordHead;
    static_assert(Head == qsizetype(sizeof ids + sizeof kinds + sizeof lengths));
    // A text of 5 bytes and a fragment of 3 make a record of 14 + 5 + 3 = 22 bytes.
    m_record.resize(Head + lengths[0] + lengths[1]);
    char* at = m_record.data();
    std::memcpy(at, ids, sizeof ids);
    std::memcpy(at + sizeof ids, kinds, sizeof kinds);
    std::memcpy(at + sizeof ids + sizeof kinds, lengths, sizeof lengths);
    if (lengths[0] > 0) // a view of nothing may have no data at all
        std::memcpy(at + Head, text.data(), lengths[0]);
    if (lengths[1] > 0)
        std::memcpy(at + Head + lengths[0], fragment.data(), lengths[1]);
    m_file.append(m_record);
}

IoStatus LinkStore::forEach(const std::function<bool(const LinkOccurrence&)>& visit) const
{
    Reader reader(*this);
    while (const LinkOccurrence* link = reader.next()) {
        if (!visit(*link))
            break;
    }
    // A visit that stops the walk early is no failure; only a store that cannot be read is.
    return reader.failure();
}

LinkStore::Reader::Reader(const LinkStore& store) : m_store(store), m_count(store.count())
{
    IoResult<std::unique_ptr<QFile>> file = store.m_file.openToRead();
    if (file.ok())
        m_file = std::move(file.value());
    else
        m_failure = file.error();
}

void LinkStore::Reader::fail(const QString& reason)
{
    m_failure = m_store.m_file.unreadable(reason);
}

bool LinkStore::Reader::fill(qsizetype bytes)
{
    constexpr qsizetype Chunk = 256 * 1024;
    if (m_buffer.size() - m_at >= bytes)
        return true;
    // The unread tail moves to the front, which invalidates pointers into the buffer. With 10
    // bytes left and 14 wanted, those 10 are kept and up to 262,134 more are read behind them.
    m_buffer.remove(0, m_at);
    m_at = 0;
    const qsizetype have = m_buffer.size();
    m_buffer.resize(qMax(bytes, Chunk));
    const qint64 got = m_file->read(m_buffer.data() + have, m_buffer.size() - have);
    // A failed read returns -1 and counts as no bytes, so the buffer never ends in bytes that were
    // not read.
    m_buffer.resize(have + qMax<qint64>(got, 0));
    if (m_buffer.size() >= bytes)
        return true;
    fail(got < 0 ? m_file->errorString()
                 : u"the file ends after "_s + QString::number(m_read) + u" of its " + QString::number(m_count) +
                       u" links");
    return false;
}

const LinkOccurrence* LinkStore::Reader::next()
{
    if (m_failure || m_read >= m_count)
        return nullptr;
    LinkOccurrence& link = m_link;
    quint32 ids[2] = {};
    quint8 kinds[2] = {};
    quint16 lengths[2] = {};
    if (!fill(RecordHead))
        return nullptr;
    const char* head = m_buffer.constData() + m_at;
    std::memcpy(ids, head, sizeof ids);
    std::memcpy(kinds, head + sizeof ids, sizeof kinds);
    std::memcpy(lengths, head + sizeof ids + sizeof kinds, sizeof lengths);
    // The lengths are known only now. m_at still points at the head, so the whole record is asked
    // for, and the body pointer is taken afresh because this call may move the buffer.
    if (!fill(RecordHead + lengths[0] + lengths[1]))
        return nullptr;
    const char* body = m_buffer.constData() + m_at + RecordHead;
    link.text.resize(lengths[0]);
    link.fragment.resize(lengths[1]);
    if (lengths[0] > 0)
        std::memcpy(link.text.data(), body, lengths[0]);
    if (lengths[1] > 0)
        std::memcpy(link.fragment.data(), body + lengths[0], lengths[1]);
    m_at += RecordHead + lengths[0] + lengths[1];
    link.source = ids[0];
    link.target = ids[1];
    // The top bit is the rendered flag and must be masked off to get the kind back.
    link.kind = static_cast<LinkKind>(kinds[0] & ~RenderedBit);
    link.rendered = (kinds[0] & RenderedBit) != 0;
    link.element = static_cast<HtmlElement>(kinds[1]);
    ++m_read;
    return &link;
}
