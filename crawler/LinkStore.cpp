/*
 * Keeps the links in a temporary file, as records appended one after another and read back from
 * the first. open() must succeed before add() or forEach(), which both use the file it creates.
 */
#include "LinkStore.h"

#include <QDataStream>
#include <QDir>

using namespace Qt::StringLiterals;

QString LinkStore::open(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return folder + u": the folder cannot be created"_s;
    m_file = std::make_unique<QTemporaryFile>(folder + u"/links-XXXXXX.tmp"_s);
    if (!m_file->open())
        return m_file->fileName() + u": "_s + m_file->errorString();
    return {};
}

void LinkStore::add(const LinkOccurrence& link)
{
    QDataStream out(m_file.get());
    // forEach() has to read these fields in the same order and widths.
    out << quint32(link.source) << quint32(link.target) << quint8(link.kind) << link.text;
    ++m_count;
}

bool LinkStore::forEach(const std::function<bool(const LinkOccurrence&)>& visit)
{
    if (!m_file->flush() || !m_file->seek(0))
        return false;
    QDataStream in(m_file.get());
    // The count ends the loop, as the file holds no end mark.
    for (qint64 i = 0; i < m_count; ++i) {
        quint32 source = 0;
        quint32 target = 0;
        quint8 kind = 0;
        LinkOccurrence link;
        in >> source >> target >> kind >> link.text;
        if (in.status() != QDataStream::Ok)
            break;
        link.source = source;
        link.target = target;
        link.kind = static_cast<LinkKind>(kind);
        if (!visit(link))
            break;
    }
    const bool ok = in.status() == QDataStream::Ok;
    // Back to the end, or the next add() would overwrite records.
    m_file->seek(m_file->size());
    return ok;
}
