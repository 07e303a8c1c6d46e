#include "LinkStore.h"

#include "crawl/StoreFile.h"

using namespace Qt::StringLiterals;

IoStatus LinkStore::open(const QString& folder)
{
    if (IoStatus status = openStoreFile(folder, u"links-XXXXXX.tmp"_s, m_file))
        return status;
    return std::nullopt;
}

// A record: source and target (4 bytes each, native order), kind (1 byte), text length (2 bytes) and text.
void LinkStore::add(const LinkOccurrence& link)
{
    const quint32 ids[2] = {link.source, link.target};
    const auto kind = quint8(link.kind);
    const auto length = quint16(qMin<qsizetype>(link.text.size(), 0xffff));
    m_file->write(reinterpret_cast<const char*>(ids), sizeof ids);
    m_file->write(reinterpret_cast<const char*>(&kind), 1);
    m_file->write(reinterpret_cast<const char*>(&length), sizeof length);
    m_file->write(link.text.constData(), length);
    ++m_count;
}

bool LinkStore::forEach(const std::function<bool(const LinkOccurrence&)>& visit)
{
    if (!m_file->flush() || !m_file->seek(0))
        return false;
    bool ok = true;
    LinkOccurrence link;
    for (qint64 i = 0; i < m_count; ++i) {
        quint32 ids[2] = {};
        quint8 kind = 0;
        quint16 length = 0;
        if (m_file->read(reinterpret_cast<char*>(ids), sizeof ids) != sizeof ids ||
            m_file->read(reinterpret_cast<char*>(&kind), 1) != 1 ||
            m_file->read(reinterpret_cast<char*>(&length), sizeof length) != sizeof length) {
            ok = false;
            break;
        }
        link.text.resize(length);
        if (m_file->read(link.text.data(), length) != length) {
            ok = false;
            break;
        }
        link.source = ids[0];
        link.target = ids[1];
        link.kind = static_cast<LinkKind>(kind);
        if (!visit(link))
            break;
    }
    m_file->seek(m_file->size());
    return ok;
}
