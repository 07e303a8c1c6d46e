// The page reader's throughput against gumbo's tree parse, on the HTML of documentation packages:
// bench_htmlreader [<folder>...] (default: the python3.11-doc and postgresql-doc-15 HTML folders).
// Each folder's pages are loaded first, then read whole several times; the best run counts. The two
// are compared through the differential test's oracle (LinkOracle), which lists a page's links from
// either with the same rules, so they do the same work apart from the parse; the reader alone, as
// the crawl runs it, is timed beside them.
#include "LinkOracle.h"
#include "web/HtmlPage.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Page
{
    QByteArray html;
    QUrl url;
};

double bestSeconds(const std::vector<Page>& pages, const std::function<size_t(const Page&)>& read, size_t& found)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        found = 0;
        for (const Page& page : pages)
            found += read(page);
        best = std::min(best, double(clock.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList folders;
    for (int i = 1; i < argc; ++i)
        folders << QString::fromLocal8Bit(argv[i]);
    if (folders.isEmpty())
        folders = {QStringLiteral("/usr/share/doc/python3.11/html"),
                   QStringLiteral("/usr/share/doc/postgresql-doc-15/html")};
    std::printf("%-40s %6s %7s %11s %13s %13s %7s\n", "site", "pages", "MB", "reader MB/s", "reader links",
                "gumbo links", "ratio");
    for (const QString& folder : folders) {
        std::vector<Page> pages;
        qint64 bytes = 0;
        QDirIterator it(folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) {
                // Served as a site would serve the folder, so its links resolve to http URLs.
                const QString path = QDir(folder).relativeFilePath(file.fileName());
                pages.push_back({file.readAll(), QUrl(QStringLiteral("http://docs.example/") + path)});
                bytes += pages.back().html.size();
            }
        }
        if (pages.empty()) {
            std::printf("%-45s not found\n", qPrintable(folder));
            continue;
        }
        size_t readerFound = 0;
        size_t readerListed = 0;
        size_t treeListed = 0;
        const double reader = bestSeconds(
            pages, [](const Page& page) { return readHtmlPage(page.html, "kestrow").links.size(); }, readerFound);
        const double readerList = bestSeconds(
            pages, [](const Page& page) { return size_t(readerLinks(page.html, page.url).size()); }, readerListed);
        const double treeList = bestSeconds(
            pages, [](const Page& page) { return size_t(treeLinks(page.html, page.url).size()); }, treeListed);
        const double mb = double(bytes) / 1e6;
        std::printf("%-40s %6zu %7.1f %11.0f %9.0f MB/s %9.0f MB/s %6.1fx\n", qPrintable(folder), pages.size(), mb,
                    mb / reader, mb / readerList, mb / treeList, treeList / readerList);
        std::printf("  links: %zu kept by the reader; listed %zu from the reader, %zu from gumbo's tree\n", readerFound,
                    readerListed, treeListed);
    }
    return 0;
}
