// The page reader's throughput against gumbo's tree parse, on the HTML of documentation packages:
// bench_htmlreader [<folder>...] (default: the python3.11-doc and postgresql-doc-15 HTML folders).
// Each folder's pages are loaded first, then read whole several times; the best run counts.
#include "web/HtmlPage.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <gumbo.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

double bestSeconds(const std::vector<QByteArray>& pages, const std::function<size_t(const QByteArray&)>& read,
                   size_t& found)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        found = 0;
        for (const QByteArray& page : pages)
            found += read(page);
        best = std::min(best, double(clock.nsecsElapsed()) / 1e9);
    }
    return best;
}

size_t gumboLinks(const QByteArray& page)
{
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.constData(), size_t(page.size()));
    size_t links = 0;
    std::vector<const GumboNode*> stack{output->root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        const GumboElement& element = node->v.element;
        if (gumbo_get_attribute(&element.attributes, "href") || gumbo_get_attribute(&element.attributes, "src"))
            ++links;
        for (unsigned i = 0; i < element.children.length; ++i)
            stack.push_back(static_cast<const GumboNode*>(element.children.data[i]));
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return links;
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
    std::printf("%-45s %6s %8s %12s %12s %8s\n", "site", "pages", "MB", "reader MB/s", "gumbo MB/s", "ratio");
    for (const QString& folder : folders) {
        std::vector<QByteArray> pages;
        qint64 bytes = 0;
        QDirIterator it(folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) {
                pages.push_back(file.readAll());
                bytes += pages.back().size();
            }
        }
        if (pages.empty()) {
            std::printf("%-45s not found\n", qPrintable(folder));
            continue;
        }
        size_t readerFound = 0;
        size_t gumboFound = 0;
        const double reader = bestSeconds(
            pages, [](const QByteArray& page) { return readHtmlPage(page, "kestrow").links.size(); }, readerFound);
        const double tree = bestSeconds(pages, gumboLinks, gumboFound);
        const double mb = double(bytes) / 1e6;
        std::printf("%-45s %6zu %8.1f %12.0f %12.0f %7.1fx\n", qPrintable(folder), pages.size(), mb, mb / reader,
                    mb / tree, tree / reader);
        std::printf(
            "  links kept by the reader (each href and kind once a page): %zu; gumbo elements with href/src: %zu\n",
            readerFound, gumboFound);
    }
    return 0;
}
