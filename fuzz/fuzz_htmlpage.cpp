// Any bytes as a fetched page: the HTML5 parser and the lenient scan must neither crash nor hang,
// and neither may report a link without a target.
#include "web/HtmlPage.h"
#include "web/LenientHtmlScan.h"

#include <cstdlib>

namespace {

void checkLinks(const HtmlPage& page)
{
    for (const PageLink& link : page.links) {
        if (link.href.isEmpty())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkLinks(parseHtmlPage(body, QByteArray(), "kestrow"));
    checkLinks(scanHtmlLeniently(body, "kestrow"));
    htmlNestingDepth(body);
    return 0;
}
