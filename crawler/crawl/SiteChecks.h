#pragma once

#include "crawl/UrlTable.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

// What the crawl checks of a site beyond its links; each can be turned off in the crawl settings.
struct SiteChecks
{
    bool sitemaps = true;     // read the site's sitemaps, crawl what they list, report orphans and entries to fix
    bool mixedContent = true; // report what https pages load over plain http
    bool softNotFound = true; // report pages that read like the host's answer for a missing page
    bool canonical = true;    // report canonical links and hreflang alternates to fix
};

// What the checks find, in groups a site owner can act on.
enum class SiteFinding : quint8
{
    OrphanPage,       // in a sitemap, answered well, linked from no page the crawl read
    SitemapEntry,     // a sitemap entry to fix: broken, redirected, excluded, noindex, outside the scope
    ActiveMixed,      // an https page loads a script, style sheet, frame or form over http: blocked
    PassiveMixed,     // an https page shows an image, audio or video over http: warned
    SoftNotFound,     // a page answered 200 that reads like its host's answer for a missing page
    CanonicalToFix,   // a canonical link whose target is broken, redirected, noindex or outside the site
    HreflangNoReturn, // an hreflang alternate whose page does not name the linking page back
};
constexpr int SiteFindingCount = int(SiteFinding::HreflangNoReturn) + 1;

// The id of its section of the main page ("orphan-pages", ...).
QString findingAnchor(SiteFinding finding);
// A short name for the log and links.json ("orphan page", ...).
QString findingName(SiteFinding finding);
// A heading for the report ("Orphan pages", ...).
QString findingHeading(SiteFinding finding);
// What the group means and what to do, a sentence under the heading.
QString findingMeaning(SiteFinding finding);
// Whether the check that finds it is on.
bool findingChecked(SiteFinding finding, const SiteChecks& checks);

// One thing found: the URL it is about (a page, or a sitemap's entry), and the URL it concerns (the
// target of a mixed-content or canonical link, an alternate), by id when the crawl knows it, else as
// written; detail says what is wrong in words.
struct Finding
{
    SiteFinding kind = SiteFinding::OrphanPage;
    UrlId url = NoUrl;
    QByteArray urlText; // when url is NoUrl
    UrlId other = NoUrl;
    QByteArray otherText; // when other is NoUrl and there is one
    QString detail;
};

// What the site checks found, by group: every finding counted, the first MaxListed of each group
// listed.
struct SiteFindings
{
    static constexpr size_t MaxListed = 1000;

    std::array<qint64, SiteFindingCount> counts{};
    std::array<std::vector<Finding>, SiteFindingCount> listed;
    qint64 alternatesNotChecked = 0; // language alternates past the pairs kept, not looked at for a link back

    void add(Finding finding);
    // Adds other's findings after these, each group's list within its bound.
    void merge(const SiteFindings& other);
    qint64 count(SiteFinding kind) const { return counts[size_t(kind)]; }
    const std::vector<Finding>& of(SiteFinding kind) const { return listed[size_t(kind)]; }
};

// What the crawl learnt for the checks that the URL table's records do not hold.
struct SiteCheckFacts
{
    qint64 sitemapFiles = 0;           // sitemap files read
    qint64 sitemapFilesFailed = 0;     // named, and not read: missing, refused, broken
    qint64 sitemapEntries = 0;         // pages listed (not the sitemaps of an index), past bounds included
    qint64 sitemapEntriesNotTaken = 0; // past the bounds of a file or of the crawl
    qint64 hostsProbed = 0;            // hosts asked for a page that cannot exist
    qint64 hostsAnsweringMissing = 0; // of them, those that answered it 200 alike twice: soft 404s are looked for there
    // Found as the crawl went: sitemap entries it did not take (on another host than their sitemap, or
    // outside the scope), and forms of https pages sent over http (their actions are never requested).
    SiteFindings found;
};
