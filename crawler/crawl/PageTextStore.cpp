/*
 * Packs each page's words into one binary record appended to a store file, and later replays the
 * records in turn, unpacking one page at a time.
 */
#include "PageTextStore.h"

using namespace Qt::StringLiterals;

IoStatus PageTextStore::open(const QString& folder)
{
    return m_file.open(folder, u"words-XXXXXX.tmp"_s);
}

void PageTextStore::add(UrlId page, const PageWords& words)
{
    if (m_file.failure())
        return;
    // A record is put together in memory and written whole, so a failed write names its reason.
    m_record.clear();
    QDataStream record(&m_record, QIODevice::WriteOnly);
    // Order and types must match what forEach() reads back.
    record << quint32(page) << words.snippet.toUtf8() << words.words.join(u' ').toUtf8();
    m_file.append(m_record);
}

IoStatus PageTextStore::forEach(const std::function<void(UrlId, const PageWords&)>& visit) const
{
    IoResult<std::unique_ptr<QFile>> file = m_file.openToRead();
    if (!file.ok())
        return file.error();
    QDataStream in(file.value().get());
    IoStatus failure;
    // Counting records lets a cut file be noticed: with 5 counted and 3 whole, three pages are
    // visited before the failure is returned.
    for (qint64 i = 0; i < m_file.count(); ++i) {
        quint32 page = 0;
        QByteArray snippet;
        QByteArray words;
        in >> page >> snippet >> words;
        if (in.status() != QDataStream::Ok) {
            failure = m_file.unreadable(u"the file ends after "_s + QString::number(i) + u" of its " +
                                        QString::number(m_file.count()) + u" pages");
            break;
        }
        // Skipping empty parts gives a page without words an empty list again, not one empty word.
        visit(UrlId(page), {QString::fromUtf8(snippet), QString::fromUtf8(words).split(u' ', Qt::SkipEmptyParts)});
    }
    return failure;
}
