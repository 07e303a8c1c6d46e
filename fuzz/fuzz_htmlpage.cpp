// Any bytes as a fetched page: the reader must neither crash nor hang, may report no link without a
// target, records only spans inside the page, in order, for the local copy, and keeps no more anchors
// than its bound.
#include "web/HtmlPage.h"
#include "web/PageAnchors.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const HtmlPage page = readHtmlPage(body, "kestrow", {true, true, true});
    if (qsizetype(page.anchors.size()) > MaxPageAnchors)
        std::abort();
    for (const PageLink& link : page.links) {
        if (page.hrefBytes(link).isEmpty())
            std::abort();
    }
    for (const PageSpan& span : page.copySpans) {
        if (span.begin > span.end || qsizetype(span.end) > body.size())
            std::abort();
    }
    parseHtmlPage(body, QByteArray(), "kestrow");
    return 0;
}
