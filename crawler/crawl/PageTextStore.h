#pragma once

#include "crawl/StoreFile.h"
#include "crawl/UrlTable.h"
#include "web/SearchWords.h"

#include "platform/IoError.h"

#include <QDataStream>

#include <functional>

// The words of every crawled page for the site-search index, kept in a file in the engine's store
// folder rather than in memory: a page's text can be large, and the index is written only once the
// crawl is done.
class PageTextStore
{
public:
    // Opens a new store file in folder (created when missing); the file is removed when the store goes.
    IoStatus open(const QString& folder);
    // Opens the store file at path, which stays when the store goes, cut back to from (StoreFile::openAt).
    IoStatus openAt(const QString& path, StoreMark from = {}) { return m_file.openAt(path, from); }
    // What is written out so far (flush() first), for a checkpoint.
    StoreMark mark() const { return m_file.mark(); }
    void close() { m_file.close(); }
    // Flushes and has the file put on the disk, for a checkpoint.
    void sync() { m_file.sync(); }
    bool isOpen() const { return m_file.isOpen(); }
    void add(UrlId page, const PageWords& words);
    // Writes out what is buffered; a failure is kept as the store's failure.
    void flush() { m_file.flush(); }
    // The first write to the store file that failed, if any; words added after it are lost.
    const IoStatus& failure() const { return m_file.failure(); }

    // Calls visit for every page's words written out (flush() first), in the order they were added;
    // fails when the store cannot be read back, saying why.
    IoStatus forEach(const std::function<void(UrlId, const PageWords&)>& visit) const;

private:
    StoreFile m_file{QStringLiteral("pages' words")};
    QByteArray m_record; // reused for each record written
};
