/*
 * Gathers the findings in two stages. During the pass over the links, see() adds mixed content and
 * faulty canonical links at once, but only remembers language alternates, because the link back
 * may come later in the pass. After the last link, finish() adds what needs the whole URL table,
 * merges what the crawl found itself and then looks for the missing links back. The builder keeps
 * a reference to its input, which must outlive it and have its outcomes filled in before the first
 * link is seen. The log lines are made from the counts in the input's findings, so they come last.
 */
#include "SiteFindings.h"

#include "report/Report.h"
#include "report/ReportText.h"
#include "web/LinkRelations.h"
#include "web/ShownUrl.h"

using namespace Qt::StringLiterals;

namespace {

// The order of the two matters: page 3 with alternate 5 gives 12884901893, page 5 with alternate 3
// gives 21474836483. That lets a lookup tell a link from its link back. The ids must fit in 32
// bits, or keys would run into each other.
quint64 pairKey(UrlId page, UrlId alternate)
{
    return (quint64(page) << 32) | alternate;
}

QString shown(const UrlTable& urls, UrlId id)
{
    return QString::fromLatin1(shownUrl(urls[id].url));
}

} // namespace

SiteFindingsBuilder::SiteFindingsBuilder(const ReportInput& input) : m_input(input) {}

void SiteFindingsBuilder::see(const LinkOccurrence& link)
{
    const SiteChecks& checks = m_input.siteChecks;
    const UrlTable& urls = *m_input.urls;
    if (checks.mixedContent) {
        const MixedContent mixed =
            mixedContentOf(urls[link.source].url, urls[link.target].url, link.element, link.text);
        if (mixed != MixedContent::None)
            m_findings.add({mixed == MixedContent::Active ? SiteFinding::ActiveMixed : SiteFinding::PassiveMixed,
                            link.source,
                            {},
                            link.target,
                            {},
                            linkLabel(link.element, link.text).text});
    }
    // The canonical setting governs language alternates too, since seeCanonical gathers both.
    if (checks.canonical && link.element == HtmlElement::Link)
        seeCanonical(link);
}

void SiteFindingsBuilder::seeCanonical(const LinkOccurrence& link)
{
    const LinkRelation relation = linkRelationOf(link.element, link.text);
    const UrlTable& urls = *m_input.urls;
    if (relation.canonical) {
        const UrlRecord& target = urls[link.target];
        const LinkOutcome& outcome = m_input.outcomes[link.target];
        // The first reason that applies is the one told, so a target outside the site is reported
        // as that even if it is also broken. If the text stays empty, the link gives no finding.
        QString problem;
        if (!target.internal)
            problem = u"outside the site"_s;
        else if (outcome.category == LinkCategory::Redirected)
            problem = u"redirects to "_s + shown(urls, outcome.finalUrl);
        else if (verdictOf(outcome.category) == LinkVerdict::Broken)
            problem = outcomeText(outcome);
        else if (outcome.category == LinkCategory::RobotsExcluded)
            problem = u"excluded by robots.txt"_s;
        else if (target.isPage && target.noindex)
            problem = u"marked noindex"_s;
        if (!problem.isEmpty())
            m_findings.add({SiteFinding::CanonicalToFix, link.source, {}, link.target, {}, problem});
    }
    // A page that lists itself among its alternates needs no link back, so that pair is not kept.
    if (relation.languageAlternate() && link.source != link.target) {
        // At the bound neither the list nor the set grows any more, which limits the memory a
        // large site takes. The count feeds the warning in siteChecksLog.
        if (qsizetype(m_alternates.size()) >= MaxAlternatePairs) {
            ++m_findings.alternatesNotChecked;
            return;
        }
        // The list keeps the language for the message, and the set answers whether a pair exists.
        // A page naming one address for two languages gives two entries in the list but a single
        // key in the set.
        m_alternates.push_back({link.source, link.target, relation.hreflang});
        m_alternatePairs.insert(pairKey(link.source, link.target));
    }
}

SiteFindings SiteFindingsBuilder::finish()
{
    // The findings are moved out of the builder, so finish() is meant to be called once, after the
    // last see().
    SiteFindings findings = std::move(m_findings);
    const SiteChecks& checks = m_input.siteChecks;
    if (checks.sitemaps)
        addOrphansAndSitemapEntries(findings);
    // After those of the links and of the URL table: the insecure forms, the entries not taken.
    findings.merge(m_input.siteFacts.found);
    if (checks.softNotFound) {
        const UrlTable& urls = *m_input.urls;
        for (UrlId id = 0; id < urls.size(); ++id) {
            if (urls[id].looksMissing && urls[id].isPage)
                findings.add({SiteFinding::SoftNotFound, id, {}, NoUrl, {}, urls[id].title});
        }
    }
    // This has to wait for the end of the pass: before that, a link back not yet seen would look
    // like a missing one.
    if (checks.canonical)
        addAlternatesWithoutReturn(findings);
    return findings;
}

void SiteFindingsBuilder::addOrphansAndSitemapEntries(SiteFindings& findings) const
{
    const UrlTable& urls = *m_input.urls;
    // A page is reached when a link a visitor follows leads to it, straight or through redirects.
    std::vector<bool> reached(urls.size(), false);
    // If a linked address A redirects to B and B to C, all three count as reached, so a sitemap
    // that lists C does not make it an orphan.
    for (UrlId id = 0; id < urls.size(); ++id) {
        if (!urls[id].linkedTo)
            continue;
        reached[id] = true;
        if (urls[id].redirectTo == NoUrl)
            continue;
        for (const UrlId hop : redirectChain(urls, id))
            reached[hop] = true;
    }
    // The crawl's start needs no link to it. Without this step a start page that nothing links to,
    // or the page it redirects to, could be reported as an orphan.
    if (m_input.start != NoUrl) {
        for (const UrlId hop : redirectChain(urls, m_input.start))
            reached[hop] = true;
    }
    // Only addresses listed in a sitemap are looked at, so a page counts as an orphan when a
    // sitemap names it and no followed link reaches it. Each entry gives at most one finding: a
    // problem with the entry comes first, and the orphan test is made only for entries without
    // one.
    for (UrlId id = 0; id < urls.size(); ++id) {
        const UrlRecord& record = urls[id];
        if (!record.inSitemap)
            continue;
        const LinkOutcome& outcome = m_input.outcomes[id];
        QString problem;
        if (outcome.category == LinkCategory::Redirected)
            problem = u"redirects to "_s + shown(urls, outcome.finalUrl);
        else if (verdictOf(outcome.category) == LinkVerdict::Broken)
            problem = outcomeText(outcome);
        else if (outcome.category == LinkCategory::RobotsExcluded)
            problem = u"excluded by robots.txt: "_s + record.detail;
        else if (record.isPage && record.noindex)
            problem = u"marked noindex"_s;
        if (!problem.isEmpty())
            findings.add({SiteFinding::SitemapEntry, id, {}, NoUrl, {}, problem});
        else if (outcome.category == LinkCategory::Ok && record.isPage && !reached[id])
            findings.add({SiteFinding::OrphanPage, id, {}, NoUrl, {}, record.title});
    }
}

void SiteFindingsBuilder::addAlternatesWithoutReturn(SiteFindings& findings) const
{
    const UrlTable& urls = *m_input.urls;
    for (const Alternate& alternate : m_alternates) {
        const UrlRecord& other = urls[alternate.alternate];
        // Only a page the crawl read can be looked at for the link back.
        if (!other.isPage || m_input.outcomes[alternate.alternate].category != LinkCategory::Ok)
            continue;
        // The pair is looked up the other way round: if page 3 names 5, the key of page 5 naming 3
        // must be in the set. The language plays no part in the test, so a link back under any
        // hreflang will do.
        if (!m_alternatePairs.contains(pairKey(alternate.alternate, alternate.page)))
            findings.add({SiteFinding::HreflangNoReturn,
                          alternate.page,
                          {},
                          alternate.alternate,
                          {},
                          u"hreflang=\""_s + QString::fromUtf8(alternate.language) +
                              u"\": that page names no alternate back to this one"});
    }
}

QStringList siteChecksLog(const ReportInput& input)
{
    QStringList lines;
    const SiteCheckFacts& facts = input.siteFacts;
    if (input.siteChecks.sitemaps)
        lines << u"Sitemaps: "_s + QString::number(facts.sitemapFiles) + u" files read, " +
                     QString::number(facts.sitemapFilesFailed) + u" not read, " +
                     QString::number(facts.sitemapEntries) + u" entries listed, " +
                     QString::number(facts.sitemapEntriesNotTaken) + u" past the bounds";
    QStringList parts;
    // The loop turns each number below SiteFindingCount into a kind, so the enumeration must run
    // from 0 without gaps. A kind that was checked is listed even when its count is 0, which tells
    // it apart from one that was not checked.
    for (int k = 0; k < SiteFindingCount; ++k) {
        const auto kind = SiteFinding(k);
        if (!findingChecked(kind, input.siteChecks))
            continue;
        QString part = findingName(kind) + u": " + QString::number(input.findings.count(kind));
        if (kind == SiteFinding::SoftNotFound)
            part += u" ("_s + QString::number(facts.hostsAnsweringMissing) + u" of " +
                    QString::number(facts.hostsProbed) + u" hosts answer 200 for a missing page)";
        parts << part;
    }
    if (!parts.isEmpty())
        lines << u"Site checks: "_s + parts.join(u", "_s);
    if (const qint64 notChecked = input.findings.alternatesNotChecked; notChecked > 0)
        lines << u"Warning: "_s + QString::number(notChecked) +
                     u" language alternates not looked at for a link back: at most " +
                     QString::number(SiteFindingsBuilder::MaxAlternatePairs) + u" are kept";
    return lines;
}
