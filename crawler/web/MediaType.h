#pragma once

#include <QByteArray>

// What the engine makes of a fetched resource's media type (its Content-Type without parameters,
// lower-cased).

// HTML pages: the only resources whose bodies are read for links.
bool isHtmlMediaType(const QByteArray& contentType);

// The kinds of resource the HTML Help report keeps a local copy of.
enum class CopyType : quint8
{
    None,
    Page,
    StyleSheet,
    Png,
    Jpeg,
    Gif,
    Svg,
    Webp,
    Icon,
    Bmp,
    Avif
};
constexpr CopyType LastCopyType = CopyType::Avif;

// The copy type of a fetched resource by its media type; None for types that are not copied.
CopyType copyTypeOf(const QByteArray& contentType);
