#pragma once

#include "crawl/LinkStore.h"
#include "crawl/UrlTable.h"

#include "platform/IoError.h"

#include <QByteArray>

#include <vector>

// One page's link to a target: the first on that page, as the link store keeps it.
struct LinkingPage
{
    UrlId page = NoUrl;
    HtmlElement element = HtmlElement::Other;
    QByteArray text;
};

// A target of failing links and the pages that link to it: a URL, or a URL and a fragment whose
// anchor the page lacks (then the outcome is MissingAnchor, though the page itself is fine).
struct FailingTarget
{
    UrlId target = NoUrl;
    QByteArray fragment;            // empty unless the outcome is MissingAnchor
    LinkOutcome outcome;            // of the links to it
    qint64 pageCount = 0;           // pages that link to it
    std::vector<LinkingPage> pages; // the first MaxListedPages of them, in the order they were crawled
};

// What the reports need of the link store beyond reading it page by page: which URLs some page links
// to, and for every failing target (broken or not verified) the pages that link to it. One pass over
// the store builds it; memory stays bounded by listing at most MaxListedPages pages a target.
struct LinkIndex
{
    static constexpr int MaxListedPages = 100;

    std::vector<bool> linked; // by UrlId: a crawled page links to it
    // Broken before not verified, then internal before external, then most linked first, then by URL.
    std::vector<FailingTarget> failing;
    qint64 pagesWithFailures = 0; // pages with a link to a failing target

    bool isLinked(UrlId id) const { return id < linked.size() && linked[id]; }
};

struct ReportInput;

// A failing target as the record of a run keeps it: its URL as shown (web/ShownUrl, so no password),
// with "#" and the fragment for a missing anchor. The crawl keeps URLs without fragments, so the two
// never meet.
QByteArray failingTargetKey(const UrlTable& urls, const FailingTarget& target);

// The index of input's links; fails when the link store cannot be read back.
IoStatus buildLinkIndex(ReportInput& input, LinkIndex& index);
