#pragma once

#include "report/Report.h"

#include <QByteArray>

// The walk that the link lists (links.csv, links.json) share: every checked link, in the store's
// order (a page's links together), one row each, written in chunks so that a list of any length takes
// little memory. A format says how its rows look; the walk names each category and each page's URL
// once, through the format, and hands the row its values ready. A failure to read the store or to
// write the file leaves the old file as it was and comes back with its reason.

// One link as the walk hands it to a format.
struct LinkRow
{
    const ReportInput& input;
    const LinkOccurrence& occurrence;
    const UrlRecord& target;
    LinkOutcome outcome;
    QByteArrayView page;     // the page's URL, as pageValue() wrote it
    QByteArrayView category; // the outcome's category, as categoryValue() wrote it
    qint64 index;            // 0 for the first row written
};

class LinkRowFormat
{
public:
    virtual ~LinkRowFormat() = default;
    // What comes before the first row and after the last.
    virtual QByteArray opening(const ReportInput& input) const = 0;
    virtual QByteArray closing(const ReportInput& input) const = 0;
    // A category's name and a page's shown URL as a value of the format.
    virtual QByteArray categoryValue(LinkCategory category) const = 0;
    virtual QByteArray pageValue(const QByteArray& shownUrl) const = 0;
    virtual void appendRow(QByteArray& out, const LinkRow& row) const = 0;
};

IoStatus writeLinkRows(const QString& path, const ReportInput& input, const LinkRowFormat& format);
