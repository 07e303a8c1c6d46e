#pragma once

#include "crawl/FragmentChecks.h"
#include "crawl/LinkStore.h"
#include "crawl/PageTextStore.h"
#include "crawl/UrlTable.h"

#include "platform/IoError.h"

#include <QTemporaryDir>

#include <memory>

// What the crawl keeps on disk, in the engine's store folder, for the reports written after it: the
// links found, the pages' words for the site-search index, and the bodies of the pages, images and
// style sheets that the HTML Help report copies. All of it goes when the run ends. Beside them, in
// memory, the anchors and fragments by which links to a missing anchor are told.
class CrawlStores
{
public:
    // Opens the link store, and the word store and the staging folder when asked for.
    IoStatus open(const QString& folder, bool stageCopies, bool keepWords);

    LinkStore links;
    PageTextStore words; // open only when keepWords
    FragmentChecks fragments;

    void flush()
    {
        links.flush();
        words.flush();
    }
    // A staged copy that could not be written whole.
    void noteCopyFailure(const IoError& error)
    {
        if (!m_copyFailure)
            m_copyFailure = error;
    }
    // The first failed write of any store, if any: the crawl cannot be recorded any more.
    IoStatus failure() const
    {
        return links.failure() ? links.failure() : words.failure() ? words.failure() : m_copyFailure;
    }

    bool stagesCopies() const { return m_staging != nullptr; }
    // Where the body of a URL that is copied lies until the report is written.
    QString stagedPath(UrlId id) const;

private:
    std::unique_ptr<QTemporaryDir> m_staging;
    IoStatus m_copyFailure;
};
