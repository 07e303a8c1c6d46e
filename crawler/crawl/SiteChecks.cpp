/*
 * Holds the fixed wording of each kind of finding and collects the findings themselves. One table,
 * indexed by the SiteFinding value, answers the lookups for anchor, name, heading, meaning and the
 * setting that turns the check on, so its rows must stand in the enum's order, which is checked at
 * compile time. SiteFindings keeps a full count beside a bounded list for each kind, and add and
 * merge both keep to that bound.
 */
#include "SiteChecks.h"

using namespace Qt::StringLiterals;

namespace {

// One row of the table. The texts are views of string literals, which live as long as the program,
// so the table can be constexpr; check points to the SiteChecks member that switches this finding
// on, and several rows may share one.
struct FindingRow
{
    SiteFinding finding;
    QStringView anchor; // the id of its section of the main page
    QStringView name;
    QStringView heading;
    QStringView meaning;
    bool SiteChecks::*check;
};

// By SiteFinding, in its order: the one place that names a finding and says what it means.
constexpr FindingRow findingRows[SiteFindingCount] = {
    {SiteFinding::OrphanPage, u"orphan-pages", u"orphan page", u"Orphan pages",
     u"Pages a sitemap lists that answered well but that no page of the crawl links to: visitors and "
     u"search engines that follow links never reach them. Link to them, or take them out of the sitemap.",
     &SiteChecks::sitemaps},
    {SiteFinding::SitemapEntry, u"sitemap-entries", u"sitemap entry to fix", u"Sitemap entries that need fixing",
     u"A sitemap should list only the site's own pages that answer 200 at the address listed and may be "
     u"indexed.",
     &SiteChecks::sitemaps},
    {SiteFinding::ActiveMixed, u"mixed-active", u"active mixed content", u"Mixed content that browsers block",
     u"Secure (https) pages that load a script, style sheet, frame or embedded object, or send a form, "
     u"over plain http: browsers block it, so the page is broken for its visitors. Load it over https.",
     &SiteChecks::mixedContent},
    {SiteFinding::PassiveMixed, u"mixed-passive", u"passive mixed content", u"Mixed content that browsers warn of",
     u"Secure (https) pages that show an image, audio or video loaded over plain http: browsers show it "
     u"but mark the page as not secure. Load it over https.",
     &SiteChecks::mixedContent},
    {SiteFinding::SoftNotFound, u"soft-404", u"looks like a missing page",
     u"Pages that look like a missing page (soft 404)",
     u"Pages that answered 200 but read like what their server answers for an address that does not exist: "
     u"a \"not found\" page sent as if it were found. The server should answer 404.",
     &SiteChecks::softNotFound},
    {SiteFinding::CanonicalToFix, u"canonical", u"canonical to fix", u"Canonical links that need fixing",
     u"A canonical link should name a page of the site that answers 200 at that address and may be indexed.",
     &SiteChecks::canonical},
    {SiteFinding::HreflangNoReturn, u"hreflang", u"hreflang without return link",
     u"Language alternates without a link back",
     u"A page names another as its version in a language (hreflang), but that page does not name it back: "
     u"search engines ignore alternates that are not confirmed both ways.",
     &SiteChecks::canonical},
};

// Compares each row's finding with its index. It also catches a row left out at the end: with six
// rows written, findingRows[6] is zero-filled, so its finding is 0 and not 6.
constexpr bool rowsInOrder()
{
    for (int i = 0; i < SiteFindingCount; ++i) {
        if (int(findingRows[i].finding) != i)
            return false;
    }
    return true;
}
static_assert(rowsInOrder(), "findingRows must follow SiteFinding's order");

} // namespace

QString findingAnchor(SiteFinding finding)
{
    return findingRows[int(finding)].anchor.toString();
}

QString findingName(SiteFinding finding)
{
    return findingRows[int(finding)].name.toString();
}

QString findingHeading(SiteFinding finding)
{
    return findingRows[int(finding)].heading.toString();
}

QString findingMeaning(SiteFinding finding)
{
    return findingRows[int(finding)].meaning.toString();
}

bool findingChecked(SiteFinding finding, const SiteChecks& checks)
{
    // Applies the row's member pointer to the settings given: for PassiveMixed this reads
    // checks.mixedContent.
    return checks.*(findingRows[int(finding)].check);
}

void SiteFindings::add(Finding finding)
{
    const auto kind = size_t(finding.kind);
    // Counted before the bound is looked at, so the count goes on rising after the list is full;
    // it can exceed the length of the list.
    ++counts[kind];
    if (listed[kind].size() < MaxListed)
        listed[kind].push_back(std::move(finding));
}

void SiteFindings::merge(const SiteFindings& other)
{
    for (size_t kind = 0; kind < counts.size(); ++kind) {
        counts[kind] += other.counts[kind];
        std::vector<Finding>& list = listed[kind];
        const std::vector<Finding>& more = other.listed[kind];
        // Takes only as many as there is room for: with 990 listed here and 30 in other, the first
        // 10 are copied while the count grows by 30. The subtraction is unsigned and relies on the
        // list never being longer than MaxListed.
        list.insert(list.end(), more.cbegin(), more.cbegin() + qsizetype(qMin(more.size(), MaxListed - list.size())));
    }
    alternatesNotChecked += other.alternatesNotChecked;
}
