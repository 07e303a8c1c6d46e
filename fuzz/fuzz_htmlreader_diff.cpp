// Any bytes as a page: the streaming reader and the HTML tree builder (gumbo) must find the same links,
// unless the page holds one of the constructs where the test's oracle names why they may not. The bytes
// are made valid UTF-8 first: the two decode broken sequences into different replacement characters,
// which says nothing about where links are.
#include "LinkOracle.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray page =
        QString::fromUtf8(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))).toUtf8();
    const QUrl url(QStringLiteral("http://fuzz.test/d/p.html"));
    const QStringList read = readerLinks(page, url);
    const QStringList tree = treeLinks(page, url);
    if (read != tree && knownDifference(page).isEmpty()) {
        std::fprintf(stderr, "reader: %s\ntree:   %s\n", qPrintable(read.join(u" | ")), qPrintable(tree.join(u" | ")));
        std::abort();
    }
    return 0;
}
