#include "PageTextStore.h"

#include "crawl/StoreFile.h"

#include "platform/WholeFile.h"

using namespace Qt::StringLiterals;

IoStatus PageTextStore::open(const QString& folder)
{
    if (IoStatus status = openStoreFile(folder, u"words-XXXXXX.tmp"_s, m_file))
        return status;
    return std::nullopt;
}

void PageTextStore::add(UrlId page, const PageWords& words)
{
    if (m_failure)
        return;
    // A record is put together in memory and written whole, so a failed write names its reason.
    m_record.clear();
    QDataStream record(&m_record, QIODevice::WriteOnly);
    record << quint32(page) << words.snippet.toUtf8() << words.words.join(u' ').toUtf8();
    if ((m_failure = writeFully(*m_file, m_record)))
        return;
    ++m_count;
}

void PageTextStore::flush()
{
    if (m_file && !m_failure && !m_file->flush())
        m_failure = IoError{m_file->fileName(), m_file->errorString()};
}

bool PageTextStore::forEach(const std::function<void(UrlId, const PageWords&)>& visit)
{
    flush();
    if (m_failure || !m_file->seek(0))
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
