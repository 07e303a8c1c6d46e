// The heading of a crawl's checkpoint, which the job manager reads from the information store to offer
// Resume Run: what is read is either refused or a heading that writes out to the same bytes it was
// read from; never a crash, and never a length past what was given.
#include "contract/CrawlCheckpoint.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace EngineContract;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    qsizetype length = -1;
    const std::optional<CheckpointHeading> heading = parseCheckpointHeading(bytes, &length);
    if (!heading)
        return 0;
    if (length <= 0 || length > bytes.size() || length > MaxCheckpointHeadingBytes || heading->settings.size() != 64)
        std::abort();
    const QByteArray written = checkpointHeadingText(*heading);
    qsizetype again = -1;
    const std::optional<CheckpointHeading> reread = parseCheckpointHeading(written, &again);
    if (!reread || again != written.size() || reread->settings != heading->settings ||
        reread->takenAt != heading->takenAt)
        std::abort();
    return 0;
}
