// A crawl settings file: what is read either holds settings in their ranges, which write out and read
// back the same, or is refused with a line and a reason; never a crash.
#include "contract/CrawlSettings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace EngineContract;
    const CrawlSettingsRead read =
        parseCrawlSettings(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!read.problem.isEmpty()) {
        if (!read.settings.allDefault())
            std::abort();
        return 0;
    }
    for (const CrawlSettingRow& row : crawlSettingRows()) {
        const qint64 value = read.settings.value(row.setting);
        if (value < row.minimum || value > row.maximum)
            std::abort();
    }
    const CrawlSettingsRead again = parseCrawlSettings(crawlSettingsText(read.settings));
    if (!again.problem.isEmpty() || !(again.settings == read.settings))
        std::abort();
    return 0;
}
