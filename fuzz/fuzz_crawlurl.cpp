// A page URL, a line break, then a link: resolving must give an http(s) URL without a fragment or
// nothing, and normalising what it gives must change nothing.
#include "web/CrawlUrl.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf(u'\n');
    const QUrl page(split < 0 ? QStringLiteral("http://site.example/dir/page.html") : input.left(split));
    const QString href = split < 0 ? input : input.mid(split + 1);

    for (const bool keepQuery : {false, true}) {
        const UrlRules rules{keepQuery, size % 2 == 0};
        const std::optional<QUrl> link = resolveLink(page, QString(), href, rules);
        if (!link)
            continue;
        if ((link->scheme() != u"http" && link->scheme() != u"https") || link->hasFragment())
            std::abort();
        if (!keepQuery && link->hasQuery())
            std::abort();
        const std::optional<QUrl> again = normaliseUrl(*link, rules);
        if (!again || urlKey(*again, rules) != urlKey(*link, rules))
            std::abort();
        const CrawlScope scope(page, QUrl(), rules);
        scope.contains(*link);
    }
    return 0;
}
