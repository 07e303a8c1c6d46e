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
//
// A page's links are kept once per target in links, whatever fragments they name; each distinct
// fragment a page names on a target is kept apart in fragmentLinks, read only when some anchor is
// missing. So a page that links to thirty sections of one page costs one link in every report, not
// thirty.
class CrawlStores
{
public:
    // Opens the link store, and the word store and the staging folder when asked for, once the scratch
    // files that runs which did not end left in folder are gone. Only one engine works in a folder at a
    // time (it holds the lock file), so every scratch file there that is not its own is a left-over.
    IoStatus open(const QString& folder, bool stageCopies, bool keepWords);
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

    bool stagesCopies() const { return m_staging != nullptr; }
    // Where the body of a URL that is copied lies until the report is written.
    QString stagedPath(UrlId id) const;

private:
    std::unique_ptr<QTemporaryDir> m_staging;
    IoStatus m_copyFailure;
    int m_leftOversRemoved = 0;
};
