/*
 * Packs page spans into one block of bytes and unpacks them: a mark, the page's size, then a
 * fixed-size record for each span. Numbers are copied in the machine's own byte order. Decoding
 * gives either all the spans or nothing.
 */
#include "PageSpans.h"

#include <cstring>

namespace {

constexpr char Magic[8] = {'K', 'S', 'W', 's', 'p', 'a', 'n', '1'};
constexpr qsizetype HeaderSize = sizeof Magic + sizeof(qint64);
// 4 + 4 + 1 bytes, copied field by field so that no struct padding is stored.
constexpr qsizetype RecordSize = 9; // begin, end, use

} // namespace

QByteArray encodePageSpans(const std::vector<PageSpan>& spans, qsizetype pageSize)
{
    // Left uninitialized because the header and the records below fill every byte.
    QByteArray out(HeaderSize + qsizetype(spans.size()) * RecordSize, Qt::Uninitialized);
    char* p = out.data();
    std::memcpy(p, Magic, sizeof Magic);
    const qint64 size = pageSize;
    std::memcpy(p + sizeof Magic, &size, sizeof size);
    p += HeaderSize;
    for (const PageSpan& span : spans) {
        std::memcpy(p, &span.begin, 4);
        std::memcpy(p + 4, &span.end, 4);
        p[8] = char(span.use);
        p += RecordSize;
    }
    return out;
}

std::optional<std::vector<PageSpan>> decodePageSpans(const QByteArray& stored, qsizetype pageSize)
{
    qint64 size = -1;
    // The length is tested first, so the reads below stay inside the block: two spans take 16 + 18
    // = 34 bytes, and 35 are refused.
    if (stored.size() < HeaderSize || (stored.size() - HeaderSize) % RecordSize != 0 ||
        std::memcmp(stored.constData(), Magic, sizeof Magic) != 0)
        return std::nullopt;
    std::memcpy(&size, stored.constData() + sizeof Magic, sizeof size);
    if (size != pageSize)
        return std::nullopt;
    std::vector<PageSpan> spans(size_t((stored.size() - HeaderSize) / RecordSize));
    const char* p = stored.constData() + HeaderSize;
    for (PageSpan& span : spans) {
        std::memcpy(&span.begin, p, 4);
        std::memcpy(&span.end, p + 4, 4);
        span.use = SpanUse(p[8]);
        if (span.begin > span.end || span.end > pageSize || p[8] > char(SpanUse::StyleText))
            return std::nullopt;
        p += RecordSize;
    }
    return spans;
}
