#include "LinkStore.h"

#include "crawl/StoreFile.h"

#include "platform/WholeFile.h"

#include <cstring>

using namespace Qt::StringLiterals;

IoStatus LinkStore::open(const QString& folder, const QString& name)
{
    if (IoStatus status = openStoreFile(folder, name + u"-XXXXXX.tmp"_s, m_file))
        return status;
    return std::nullopt;
}

// A record: source and target (4 bytes each, native order), kind and element (1 byte each), text
// length and fragment length (2 bytes each), then the text and the fragment.
void LinkStore::add(const LinkOccurrence& link)
{
    if (m_failure)
        return;
    const quint32 ids[2] = {link.source, link.target};
    const char kinds[2] = {char(link.kind), char(link.element)};
    const quint16 lengths[2] = {quint16(qMin<qsizetype>(link.text.size(), 0xffff)),
                                quint16(qMin<qsizetype>(link.fragment.size(), 0xffff))};
    constexpr qsizetype Head = qsizetype(sizeof ids + sizeof kinds + sizeof lengths);
    m_record.resize(Head + lengths[0] + lengths[1]);
    char* at = m_record.data();
    std::memcpy(at, ids, sizeof ids);
    std::memcpy(at + sizeof ids, kinds, sizeof kinds);
    std::memcpy(at + sizeof ids + sizeof kinds, lengths, sizeof lengths);
    std::memcpy(at + Head, link.text.constData(), lengths[0]);
    std::memcpy(at + Head + lengths[0], link.fragment.constData(), lengths[1]);
    if ((m_failure = writeFully(*m_file, m_record)))
        return;
    ++m_count;
}

void LinkStore::flush()
{
    if (m_file && !m_failure && !m_file->flush())
        m_failure = IoError{m_file->fileName(), m_file->errorString()};
}

bool LinkStore::forEach(const std::function<bool(const LinkOccurrence&)>& visit)
{
    Reader reader(*this);
    LinkOccurrence link;
    while (reader.next(link)) {
        if (!visit(link))
            break;
    }
    return !reader.failed();
}

LinkStore::Reader::Reader(LinkStore& store) : m_store(store)
{
    store.flush();
    m_failed = store.m_failure || !store.m_file || !store.m_file->seek(0);
}

LinkStore::Reader::~Reader()
{
    if (m_store.m_file)
        m_store.m_file->seek(m_store.m_file->size());
}

bool LinkStore::Reader::next(LinkOccurrence& link)
{
    if (m_failed || m_read >= m_store.m_count)
        return false;
    QFile& file = *m_store.m_file;
    quint32 ids[2] = {};
    quint8 kinds[2] = {};
    quint16 lengths[2] = {};
    if (file.read(reinterpret_cast<char*>(ids), sizeof ids) != sizeof ids ||
        file.read(reinterpret_cast<char*>(kinds), sizeof kinds) != sizeof kinds ||
        file.read(reinterpret_cast<char*>(lengths), sizeof lengths) != sizeof lengths) {
        m_failed = true;
        return false;
    }
    link.text.resize(lengths[0]);
    link.fragment.resize(lengths[1]);
    if (file.read(link.text.data(), lengths[0]) != lengths[0] ||
        file.read(link.fragment.data(), lengths[1]) != lengths[1]) {
        m_failed = true;
        return false;
    }
    link.source = ids[0];
    link.target = ids[1];
    link.kind = static_cast<LinkKind>(kinds[0]);
    link.element = static_cast<HtmlElement>(kinds[1]);
    ++m_read;
    return true;
}
