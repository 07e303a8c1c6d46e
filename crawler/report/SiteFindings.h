#pragma once

#include "crawl/LinkStore.h"
#include "crawl/SiteChecks.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <vector>

struct LinkIndex;
struct ReportInput;

// Builds the findings from the links, fed one occurrence at a time in the link index's one pass
// over the link store, and from the URL table and what the crawl kept, once the pass is over.
class SiteFindingsBuilder
{
public:
    explicit SiteFindingsBuilder(const ReportInput& input);

    // Mixed content, canonical links and language alternates of one link.
    void see(const LinkOccurrence& link);
    // Orphan pages, sitemap entries, soft 404s, alternates not linked back, and what the crawl kept.
    SiteFindings finish();

    // The most pairs of a page and its language alternate kept to look for the link back; past it,
    // alternates go unchecked, which the count of pairs past the bound says.
    static constexpr qsizetype MaxAlternatePairs = 500'000;

private:
    void seeCanonical(const LinkOccurrence& link);
    void addOrphansAndSitemapEntries(SiteFindings& findings) const;
    void addAlternatesWithoutReturn(SiteFindings& findings) const;

    const ReportInput& m_input;
    SiteFindings m_findings;
    struct Alternate
    {
        UrlId page = NoUrl;
        UrlId alternate = NoUrl;
        QByteArray language;
    };
    std::vector<Alternate> m_alternates;
    QSet<quint64> m_alternatePairs; // page << 32 | alternate
};

// The log's lines of the site checks: what the sitemaps held, each group's count, and what a bound
// left unchecked.
QStringList siteChecksLog(const ReportInput& input);
