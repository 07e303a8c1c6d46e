/*
 * Sorts media types by exact, case-sensitive comparison, so "text/html; charset=utf-8" matches
 * nothing until its parameters are taken off.
 */
#include "MediaType.h"

#include <utility>

bool isHtmlMediaType(const QByteArray& contentType)
{
    return contentType == "text/html" || contentType == "application/xhtml+xml";
}

CopyType copyTypeOf(const QByteArray& contentType)
{
    static const std::pair<const char*, CopyType> types[] = {
        {"text/css", CopyType::StyleSheet},
        {"image/png", CopyType::Png},
        {"image/jpeg", CopyType::Jpeg},
        {"image/pjpeg", CopyType::Jpeg},
        {"image/gif", CopyType::Gif},
        {"image/svg+xml", CopyType::Svg},
        {"image/webp", CopyType::Webp},
        {"image/x-icon", CopyType::Icon},
        {"image/vnd.microsoft.icon", CopyType::Icon},
        {"image/bmp", CopyType::Bmp},
        {"image/avif", CopyType::Avif},
    };
    // Several names can share a type, as the two for Jpeg do. HTML is not in the table, so it
    // gives None, not Page.
    for (const auto& [name, type] : types) {
        if (contentType == name)
            return type;
    }
    return CopyType::None;
}
