/*
 * Puts a format's text into a chunked save file: the opening, a row for each checked link, the
 * closing, then the commit. Category and page values are made ahead of the rows and handed over as
 * views, so a format must not keep them after appendRow returns.
 */
#include "LinkRows.h"

#include "web/ShownUrl.h"

#include "platform/WholeFile.h"

#include <array>

IoStatus writeLinkRows(const QString& path, const ReportInput& input, const LinkRowFormat& format)
{
    ChunkedSaveFile file(path);
    if (IoStatus opened = file.open())
        return opened;
    QByteArray& out = file.buffer();
    out = format.opening(input);
    std::array<QByteArray, LinkCategoryCount> categories;
    for (size_t i = 0; i < categories.size(); ++i)
        categories[i] = format.categoryValue(LinkCategory(i));
    UrlId source = NoUrl;
    QByteArray page;
    qint64 index = 0;
    const IoStatus read = input.forEachLink([&](const LinkOccurrence& occurrence) {
        if (!input.isChecked(occurrence.target))
            return true;
        if (occurrence.source != source) {
            source = occurrence.source;
            page = format.pageValue(shownUrl((*input.urls)[source].url));
        }
        const LinkOutcome outcome = input.outcomeOf(occurrence);
        // Only written rows advance the index, so the first has 0 even when unchecked links came
        // before it; the JSON format relies on this to place its commas.
        format.appendRow(out, {input, occurrence, (*input.urls)[occurrence.target], outcome, page,
                               categories[size_t(outcome.category)], index++});
        return file.writeIfFull();
    });
    if (read) {
        file.cancel();
        return read;
    }
    out += format.closing(input);
    return file.commit();
}
