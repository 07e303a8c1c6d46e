// A path, a line break, then a robots.txt body: parsing and checking must neither crash nor hang,
// a refusal must name the rule that refused, and the sitemaps named are trimmed http(s) URLs.
#include "web/RobotsTxt.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf('\n');
    const QByteArray path = split < 0 ? QByteArray("/") : input.left(split);
    const QByteArray body = split < 0 ? input : input.mid(split + 1);

    const RobotsTxt robots = RobotsTxt::parse(body, "Kestrow");
    const RobotsTxt::Verdict verdict = robots.check(path);
    if (!verdict.allowed && verdict.rule.isEmpty())
        std::abort();
    if (!robots.check("/robots.txt").allowed)
        std::abort();
    if (qsizetype(robots.sitemaps().size()) > RobotsTxt::MaxSitemaps)
        std::abort();
    for (const QByteArray& sitemap : robots.sitemaps()) {
        if (sitemap != sitemap.trimmed() || !sitemap.toLower().startsWith("http"))
            std::abort();
    }
    robotsPatternMatches(normaliseRobotsPath(path), normaliseRobotsPath(body.left(256)));
    return 0;
}
