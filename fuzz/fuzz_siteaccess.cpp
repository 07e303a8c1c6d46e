// An access file, a cookies.txt and a URL, parted by a form feed: reading them never crashes, and a
// grant or a cookie never reaches a URL outside its prefix or another server than the start's.
#include "web/SiteAccess.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> parts = input.split('\f');
    const QUrl start(QStringLiteral("http://site.example/"));
    SiteAccess access(start);
    (void)access.addAccessText(parts.value(0));
    (void)access.addCookieFile(parts.value(1), 1'800'000'000);
    const QByteArray url = parts.value(2, "http://site.example/a");
    const QUrl parsed = QUrl::fromEncoded(url);
    if (const AccessGrant* grant = access.grantFor(url)) {
        if (!grant->covers(accessOrigin(parsed), parsed.path(QUrl::FullyEncoded).toLatin1()))
            std::abort();
    }
    const QByteArray cookies = access.cookiesFor(url);
    if (!cookies.isEmpty() && !access.grantFor(url) && accessOrigin(parsed) != accessOrigin(start))
        std::abort();
    (void)access.describe();
    return 0;
}
