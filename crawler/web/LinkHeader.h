#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// A link of an HTTP Link header (RFC 8288): "<https://example.com/a>; rel="canonical"".
struct HeaderLink
{
    QByteArray target;   // as written between < and >, a URI reference
    QByteArray rel;      // the rel parameter, unquoted; empty when it has none
    QByteArray hreflang; // the hreflang parameter, unquoted
};

// The links of a Link header's value (several headers joined with ","), in order. A link whose
// target is not closed by ">" ends the reading; unknown parameters are skipped.
std::vector<HeaderLink> parseLinkHeader(QByteArrayView value);
