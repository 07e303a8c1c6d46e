// A sitemap file, plain or gzipped: reading it must neither crash nor hang, what it keeps must keep to
// the limits, and a file not read must say why.
#include "web/SitemapReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    SitemapLimits limits;
    limits.maxEntries = 64;
    limits.maxBytes = 1024 * 1024;
    const Sitemap sitemap = readSitemap(body, limits);

    if (sitemap.kind == Sitemap::Kind::NotASitemap &&
        (sitemap.problem.isEmpty() || !sitemap.locations.empty() || sitemap.entriesPastLimit != 0))
        std::abort();
    if (qsizetype(sitemap.locations.size()) > limits.maxEntries || sitemap.entriesPastLimit < 0)
        std::abort();
    if (sitemap.entriesPastLimit > 0 &&
        (qsizetype(sitemap.locations.size()) != limits.maxEntries || sitemap.problem.isEmpty()))
        std::abort();
    for (const QByteArray& location : sitemap.locations) {
        if (location.isEmpty() || location.size() > MaxSitemapLocationBytes || location != location.trimmed())
            std::abort();
    }
    return 0;
}
