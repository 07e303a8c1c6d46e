// sitemap.xml: the crawled pages of the site that search engines may index, in the sitemaps.org
// format. A page is left out when it asked not to be indexed (robots meta tag or X-Robots-Tag, as
// the project reads them); robots.txt kept the crawl from the pages it excludes. A sitemap holds at
// most MaxSitemapUrls addresses; the log says when the site has more.
#include "report/Report.h"
#include "report/ReportText.h"
#include "web/ShownUrl.h"

#include "platform/WholeFile.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 MaxSitemapUrls = 50'000;

class SitemapReport : public ReportWriter
{
public:
    QString fileName(const EngineConfig&) const override { return u"sitemap.xml"_s; }

    IoStatus write(const QString& path, ReportInput& input) const override
    {
        ChunkedSaveFile file(path);
        if (IoStatus opened = file.open())
            return opened;
        QByteArray& text = file.buffer();
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
        qint64 pages = 0;
        for (UrlId id = 0; id < input.urls->size(); ++id) {
            const UrlRecord& record = (*input.urls)[id];
            if (!record.isPage || !record.internal || record.noindex)
                continue;
            if (++pages > MaxSitemapUrls)
                continue;
            text += "<url><loc>" + xmlEscaped(QString::fromLatin1(shownUrl(record.url))).toUtf8() + "</loc></url>\n";
            if (!file.writeIfFull())
                return file.commit(); // reports the failure and keeps the old file
        }
        text += "</urlset>\n";
        if (IoStatus committed = file.commit())
            return committed;
        if (pages > MaxSitemapUrls)
            input.log(u"sitemap.xml lists the first "_s + QString::number(MaxSitemapUrls) + u" of " +
                      QString::number(pages) + u" indexable pages, the most one sitemap may hold");
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<ReportWriter> makeSitemapReport()
{
    return std::make_unique<SitemapReport>();
}
