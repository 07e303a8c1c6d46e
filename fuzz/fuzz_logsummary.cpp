// Differential: the log summary's one-pass scan against the summary expression run by the regular
// expression engine, on any text short enough for the expression to finish.
#include "platform/EcmaRegex.h"
#include "run/LogSummary.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString log = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const RegexReplaceResult reference = regexReplace(
        log, QStringLiteral("$1"),
        QStringLiteral("[\\s|\\w|\\W|\\S]+Crawl of project [^\\s]+ ([^\\.]+)\\.[\\s|\\w|\\W|\\S]+"), true, true);
    if (reference.ok() && reference.text != summaryTimeTaken(log))
        std::abort();
    return 0;
}
