#include "PageTextStore.h"

#include "crawl/StoreFile.h"

using namespace Qt::StringLiterals;

IoStatus PageTextStore::open(const QString& folder)
{
    if (IoStatus status = openStoreFile(folder, u"words-XXXXXX.tmp"_s, m_file))
        return status;
    m_stream.setDevice(m_file.get());
    return std::nullopt;
}

void PageTextStore::add(UrlId page, const PageWords& words)
{
    m_stream << quint32(page) << words.snippet.toUtf8() << words.words.join(u' ').toUtf8();
    ++m_count;
}

bool PageTextStore::forEach(const std::function<void(UrlId, const PageWords&)>& visit)
{
    if (m_stream.status() != QDataStream::Ok || !m_file->flush() || !m_file->seek(0))
        return false;
    QDataStream in(m_file.get());
    bool ok = true;
    for (qint64 i = 0; i < m_count; ++i) {
        quint32 page = 0;
        QByteArray snippet;
        QByteArray words;
        in >> page >> snippet >> words;
        if (in.status() != QDataStream::Ok) {
            ok = false;
            break;
        }
        visit(UrlId(page), {QString::fromUtf8(snippet), QString::fromUtf8(words).split(u' ', Qt::SkipEmptyParts)});
    }
    m_file->seek(m_file->size());
    return ok;
}
