// The site-search facility: the search page and its index of the crawled pages' titles and words.
// Pages that asked not to be indexed are not in it. Results lead to the local copies when the HTML
// Help report made them, else to the live pages.
#include "report/Report.h"
#include "report/SearchPage.h"
#include "web/ShownUrl.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

class SearchReport : public ReportWriter
{
public:
    QString fileName(const EngineConfig&) const override { return searchPageFileName(); }

    // The index is written and committed before the page, so a failed index ends the report with
    // no new page. Until the commit, a failure leaves the index file of an earlier run as it was.
    IoStatus write(const QString& path, ReportInput& input) const override
    {
        const QString indexPath = QFileInfo(path).path() + u'/' + searchIndexFileName();
        QSaveFile index(indexPath);
        if (!index.open(QIODevice::WriteOnly))
            return IoError{indexPath, index.errorString()};
        bool written = index.write(searchIndexOpening()) >= 0;
        qint64 pages = 0;
        // The callback has no way to end the pass, so after a failed write it returns at once for
        // the entries that are left.
        const IoStatus read = input.stores->words.forEach([&](UrlId id, const PageWords& words) {
            const UrlRecord& record = (*input.urls)[id];
            if (!record.isPage || !record.internal || record.noindex || !written)
                return;
            const QString url = QString::fromLatin1(shownUrl(record.url));
            const QString copy = input.copyPath(id);
            // The page's script reads these four by position, so their order must match it. The
            // words are joined by single spaces because the script finds the start of a word by
            // the space before it.
            const QJsonArray entry{record.title.isEmpty() ? url : record.title, copy.isEmpty() ? url : copy,
                                   words.snippet, words.words.join(u' ')};
            // The comma goes before each entry but the first, which leaves none after the last.
            // Writing the empty string for the first entry returns 0 and counts as success.
            written = index.write(pages > 0 ? ",\n" : "") >= 0 &&
                      index.write(QJsonDocument(entry).toJson(QJsonDocument::Compact)) >= 0;
            ++pages;
        });
        written = written && index.write(searchIndexClosing()) >= 0;
        // An error in reading the stored words is reported ahead of one in writing the index.
        if (read || !written) {
            index.cancelWriting();
            return read ? *read : IoError{indexPath, index.errorString()};
        }
        if (!index.commit())
            return IoError{indexPath, index.errorString()};

        if (IoStatus status = writeWholeFileAtomically(path, searchPageHtml(input.config->project.ProjectName)))
            return status;
        input.log(u"Search page written: "_s + QDir::toNativeSeparators(input.shownPath(path)) + u", " +
                  QString::number(pages) + u" pages indexed");
        // Reached only when both files are in place, so the report does not link to a search page
        // that failed.
        input.furtherReports.push_back(
            {u"Search the site"_s, u"<p><a href=\""_s + searchPageFileName() + u"\">Search the crawled pages</a> (" +
                                       QString::number(pages) + u" pages; titles and text; results lead to " +
                                       (input.copiesMade ? u"the local copies"_s : u"the live pages"_s) + u").</p>"});
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<ReportWriter> makeSearchReport()
{
    return std::make_unique<SearchReport>();
}
