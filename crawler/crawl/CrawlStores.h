#pragma once

#include "crawl/FragmentChecks.h"
#include "crawl/LinkStore.h"
#include "crawl/PageTextStore.h"
#include "crawl/UrlTable.h"

#include "platform/IoError.h"

#include <optional>

// How far each store file had come when a checkpoint was taken.
struct StoreMarks
{
    StoreMark links;
    StoreMark fragmentLinks;
    StoreMark words;
};

// What the crawl keeps on disk, in the crawl's folder in the engine's store folder, for the reports
// written after it: the links found, the pages' words for the site-search index, and the bodies of the
// pages, images and style sheets that the HTML Help report copies. The files stay when the run ends
// early, so that a checkpoint can name how far each had come and a resumed crawl go on from there; the
// run removes the folder once it is done with the crawl. Beside them, in memory, the anchors and
// fragments by which links to a missing anchor are told.
//
// A page's links are kept once per target in links, whatever fragments they name; each distinct
// fragment a page names on a target is kept apart in fragmentLinks, read only when some anchor is
// missing. So a page that links to thirty sections of one page costs one link in every report, not
// thirty.
class CrawlStores
{
public:
    // Opens the link stores, and the word store and the staging folder when asked for, in crawlFolder:
    // new ones, or with resumeFrom those a checkpoint names, cut back to its marks. First the scratch
    // files that runs which did not end left in infoStoreFolder go. Only one engine works in a folder
    // at a time (it holds the lock file), so every scratch file there that is not its own is a left-over.
    IoStatus open(const QString& infoStoreFolder, const QString& crawlFolder, bool stageCopies, bool keepWords,
                  const std::optional<StoreMarks>& resumeFrom = std::nullopt);
    // How many left-overs open() removed.
    int leftOversRemoved() const { return m_leftOversRemoved; }
    // Removes the scratch files and folders of earlier runs from folder (links are removed as links);
    // returns how many there were.
    static IoResult<int> removeLeftOvers(const QString& folder);

    LinkStore links;
    LinkStore fragmentLinks;      // links whose fragment is checked, with the fragment, once a page and anchor
    LinkStore missingAnchorLinks; // of those, the ones whose anchor is missing: written by the reports
    PageTextStore words;          // open only when keepWords
    FragmentChecks fragments;

    void flush()
    {
        links.flush();
        fragmentLinks.flush();
        missingAnchorLinks.flush();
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
        for (const IoStatus* status :
             {&links.failure(), &fragmentLinks.failure(), &missingAnchorLinks.failure(), &words.failure()}) {
            if (*status)
                return *status;
        }
        return m_copyFailure;
    }

    // Closes the files, once the reports are written, so that the crawl's folder can go.
    void close()
    {
        links.close();
        fragmentLinks.close();
        missingAnchorLinks.close();
        words.close();
    }
    // Writes out what is buffered and has the files put on the disk, for a checkpoint that names how far
    // they have come: the store files one by one, and with staged copies the whole file system they are
    // on, since a copy is a file of its own.
    void syncToDisk();
    // How far the files have come (flush() first), for a checkpoint.
    StoreMarks marks() const { return {links.mark(), fragmentLinks.mark(), words.mark()}; }

    bool stagesCopies() const { return !m_staging.isEmpty(); }
    // Where the body of a URL that is copied lies until the report is written.
    QString stagedPath(UrlId id) const;

private:
    QString m_staging; // the staging folder; empty when copies are not staged
    IoStatus m_copyFailure;
    int m_leftOversRemoved = 0;
};
