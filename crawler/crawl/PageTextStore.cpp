#include "PageTextStore.h"

#include "crawl/StoreFile.h"

#include "platform/WholeFile.h"

using namespace Qt::StringLiterals;

IoStatus PageTextStore::open(const QString& folder)
{
    IoResult<std::unique_ptr<QTemporaryFile>> opened = openStoreFile(folder, u"words-XXXXXX.tmp"_s);
    if (!opened.ok())
        return opened.error();
    m_file = std::move(opened.value());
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

IoStatus PageTextStore::forEach(const std::function<void(UrlId, const PageWords&)>& visit)
{
    flush();
    const auto unreadable = [this](const QString& reason) {
        return IoError{m_file ? m_file->fileName() : QString(),
                       u"the pages' words cannot be read back from the engine's store: "_s + reason};
    };
    if (m_failure)
        return unreadable(u"not every page's words could be kept: "_s + m_failure->reason);
    if (!m_file)
        return unreadable(u"the store was not opened"_s);
    if (!m_file->seek(0))
        return unreadable(m_file->errorString());
    QDataStream in(m_file.get());
    IoStatus failure;
    for (qint64 i = 0; i < m_count; ++i) {
        quint32 page = 0;
        QByteArray snippet;
        QByteArray words;
        in >> page >> snippet >> words;
        if (in.status() != QDataStream::Ok) {
            failure = unreadable(u"the file ends after "_s + QString::number(i) + u" of its " +
                                 QString::number(m_count) + u" pages");
            break;
        }
        visit(UrlId(page), {QString::fromUtf8(snippet), QString::fromUtf8(words).split(u' ', Qt::SkipEmptyParts)});
    }
    m_file->seek(m_file->size());
    return failure;
}
