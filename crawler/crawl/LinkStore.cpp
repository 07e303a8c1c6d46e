#include "LinkStore.h"

#include "crawl/StoreFile.h"

#include "platform/WholeFile.h"

#include <cstring>

using namespace Qt::StringLiterals;

IoStatus LinkStore::open(const QString& folder)
{
    if (IoStatus status = openStoreFile(folder, u"links-XXXXXX.tmp"_s, m_file))
        return status;
    return std::nullopt;
}

// A record: source and target (4 bytes each, native order), kind and element (1 byte each), text
// length (2 bytes) and text.
void LinkStore::add(const LinkOccurrence& link)
{
    if (m_failure)
        return;
    const quint32 ids[2] = {link.source, link.target};
    const char kinds[2] = {char(link.kind), char(link.element)};
    const auto length = quint16(qMin<qsizetype>(link.text.size(), 0xffff));
    m_record.resize(qsizetype(sizeof ids + sizeof kinds + sizeof length) + length);
    char* at = m_record.data();
    std::memcpy(at, ids, sizeof ids);
    std::memcpy(at + sizeof ids, kinds, sizeof kinds);
    std::memcpy(at + sizeof ids + sizeof kinds, &length, sizeof length);
    std::memcpy(at + sizeof ids + sizeof kinds + sizeof length, link.text.constData(), length);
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
    flush();
    if (m_failure || !m_file->seek(0))
        return false;
    bool ok = true;
    LinkOccurrence link;
    for (qint64 i = 0; i < m_count; ++i) {
        quint32 ids[2] = {};
        quint8 kinds[2] = {};
        quint16 length = 0;
        if (m_file->read(reinterpret_cast<char*>(ids), sizeof ids) != sizeof ids ||
            m_file->read(reinterpret_cast<char*>(kinds), sizeof kinds) != sizeof kinds ||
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
        link.kind = static_cast<LinkKind>(kinds[0]);
        link.element = static_cast<HtmlElement>(kinds[1]);
        if (!visit(link))
            break;
    }
    m_file->seek(m_file->size());
    return ok;
}
