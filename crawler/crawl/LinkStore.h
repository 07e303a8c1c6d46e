#pragma once

#include "crawl/StoreFile.h"
#include "crawl/UrlTable.h"
#include "web/HtmlPage.h"

#include "platform/IoError.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Every link found on every crawled page (the page, the target, the element and its text), kept in a
// file in the engine's store folder rather than in memory: their number grows with pages times links.
// The links of one page are written together, so reading them back yields them grouped by page.
struct LinkOccurrence
{
    UrlId source = NoUrl;
    UrlId target = NoUrl;
    LinkKind kind = LinkKind::Anchor;
    HtmlElement element = HtmlElement::Other; // that the link was read from
    QByteArray text;       // UTF-8, as the page reader keeps it: an anchor's text, an image's alt, a <link>'s rel
    QByteArray fragment;   // as written after "#", when it names an anchor that is checked; else empty
    bool rendered = false; // found only in the page as a browser rendered it, not in the page as sent
};

class LinkStore
{
public:
    // Opens a new store file, named after name, in folder (created when missing); the file is removed
    // when the store goes.
    IoStatus open(const QString& folder, const QString& name = QStringLiteral("links"));
    // Opens the store file at path, which stays when the store goes, cut back to from (StoreFile::openAt).
    IoStatus openAt(const QString& path, StoreMark from = {}) { return m_file.openAt(path, from); }
    // What is written out so far (flush() first), for a checkpoint.
    StoreMark mark() const { return m_file.mark(); }
    void close() { m_file.close(); }
    // Flushes and has the file put on the disk, for a checkpoint.
    void sync() { m_file.sync(); }
    void add(const LinkOccurrence& link)
    {
        add(link.source, link.target, link.kind, link.element, link.text, link.fragment, link.rendered);
    }
    // The same from its parts; text and fragment are cut at 65,535 bytes.
    void add(UrlId source, UrlId target, LinkKind kind, HtmlElement element, QByteArrayView text,
             QByteArrayView fragment, bool rendered = false);
    qint64 count() const { return m_file.count(); }
    // The store's file (it gets a name in its folder from now on); empty when the store is not open.
    QString fileName() const { return m_file.fileName(); }
    // Writes out what is buffered; a failure is kept as the store's failure.
    void flush() { m_file.flush(); }
    // The first write to the store file that failed, if any; links added after it are lost.
    const IoStatus& failure() const { return m_file.failure(); }

    // Calls visit for every link written out (flush() first), in the order they were added; stops when
    // visit returns false. Fails when the store cannot be read back, saying why.
    IoStatus forEach(const std::function<bool(const LinkOccurrence&)>& visit) const;

    // Reads the links written out (flush() first) back one at a time, in the order they were added,
    // from a handle of its own: readers at once do not disturb each other, nor links added meanwhile.
    class Reader
    {
    public:
        explicit Reader(const LinkStore& store);
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // The next link, valid until the next call; null at the end, and when the store cannot be read
        // (failure() says why).
        const LinkOccurrence* next();
        const IoStatus& failure() const { return m_failure; }

    private:
        // Makes at least bytes bytes readable at m_at; false when the file has fewer (failure() set).
        bool fill(qsizetype bytes);
        void fail(const QString& reason);

        const LinkStore& m_store;
        std::unique_ptr<QFile> m_file;
        qint64 m_count = 0;  // the links the store held when reading began
        QByteArray m_buffer; // read from the file a chunk at a time
        qsizetype m_at = 0;  // the next record's start in m_buffer
        qint64 m_read = 0;
        LinkOccurrence m_link;
        IoStatus m_failure;
    };

private:
    static constexpr qsizetype RecordHead = 14; // see add()
    static constexpr quint8 RenderedBit = 0x80;

    StoreFile m_file{QStringLiteral("links found")};
    QByteArray m_record; // reused for each record written
};
