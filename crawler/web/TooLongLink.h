#pragma once

#include "web/CrawlUrl.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// A link too long to be read as one (web/HtmlPage's MaxLinkLength) is reported, never requested. The
// crawl keeps in its place a short text for the reports: the link's start resolved against the page
// as a link is, at most TooLongLinkShown bytes, then "... [N characters]" with the length of the
// whole link as written. The blank in it keeps it apart from every URL the crawl keeps, and a link
// gives the same text on every run. A password in it is masked (web/ShownUrl) before it is cut.
constexpr qsizetype TooLongLinkShown = 100;

struct TooLongLink
{
    QByteArray text;          // encoded as the URL table keeps URLs
    qsizetype characters = 0; // of the link as written
};

// The text of a too-long link written on page (its normalised URL, encoded), or nothing when the
// link is not one the crawl would follow or check: another scheme than http or https, or no URL.
std::optional<TooLongLink> tooLongLink(const QByteArray& page, const QString& baseHref, QByteArrayView written,
                                       const UrlRules& rules);
