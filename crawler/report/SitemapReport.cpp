// sitemap.xml: the crawled pages of the site that search engines may index, in the sitemaps.org
// format. A page is left out when it asked not to be indexed (robots meta tag or X-Robots-Tag, as
// the project reads them); robots.txt kept the crawl from the pages it excludes. A sitemap holds at
// most MaxSitemapUrls addresses; the log says when the site has more.
#include "report/Report.h"
#include "report/ReportText.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 MaxSitemapUrls = 50'000;

class SitemapReport : public ReportWriter
{
public:
    QString fileName(const EngineConfig&) const override { return u"sitemap.xml"_s; }

    IoStatus write(const QString& path, ReportInput& input) const override
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return IoError{path, file.errorString()};
        QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
        qint64 pages = 0;
        bool written = true;
        for (UrlId id = 0; id < input.urls->size() && written; ++id) {
            const UrlRecord& record = (*input.urls)[id];
            if (!record.isPage || !record.internal || record.noindex)
                continue;
            if (++pages > MaxSitemapUrls)
                continue;
            text += "<url><loc>" + xmlEscaped(QString::fromLatin1(record.url)).toUtf8() + "</loc></url>\n";
            if (text.size() >= 1 << 20) {
                written = file.write(text) == text.size();
                text.resize(0);
            }
        }
        text += "</urlset>\n";
        if (!written || file.write(text) != text.size()) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return IoError{path, reason};
        }
        if (!file.commit())
            return IoError{path, file.errorString()};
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
