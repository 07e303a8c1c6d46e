#pragma once

#include <QByteArray>

// Character references ("&amp;", "&#x27;", "&eacute") decoded as the HTML tokenizer decodes them, with
// the input stream's own changes: CR and CR LF become LF, and NUL becomes U+FFFD in attribute values
// and is dropped from text. Input and output are UTF-8.

// Whether [begin, end) holds anything that decoding would change.
bool needsHtmlDecoding(const char* begin, const char* end);

// Appends [begin, end) to out decoded. In an attribute value a named reference without its ";" that
// runs on into "=" or a letter or digit stays as written ("?a=1&copy=2"), as in browsers.
void appendHtmlDecoded(QByteArray& out, const char* begin, const char* end, bool inAttribute);
