// A pattern and a text, split at the first zero byte: compiling, testing and replacing must neither
// crash nor hang, and an error must come with no result.
#include "platform/EcmaRegex.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(bytes, 0, size);
    const size_t split = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : size;
    const QString pattern = QString::fromUtf8(bytes, static_cast<qsizetype>(split));
    const QString text =
        QString::fromUtf8(bytes + std::min(split + 1, size), static_cast<qsizetype>(size - std::min(split + 1, size)));

    RegexLimits limits;
    limits.matchLimit = 100'000;
    const bool ignoreCase = size % 2 == 0;
    const RegexTestResult test = regexTest(text, pattern, ignoreCase, limits);
    if (!test.ok() && test.matched)
        std::abort();
    const RegexReplaceResult replaced = regexReplace(text, QStringLiteral("<$1$&>"), pattern, ignoreCase, true, limits);
    if (!replaced.ok() && !replaced.text.isEmpty())
        std::abort();
    return 0;
}
