#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The most taken from one sitemap file; the defaults are the sitemap protocol's own limits.
struct SitemapLimits
{
    qsizetype maxEntries = 50'000;         // <loc>s kept; further ones are only counted
    qsizetype maxBytes = 50 * 1024 * 1024; // the file uncompressed; a larger file is refused
};

// The longest <loc> taken, in bytes of UTF-8 after trimming; a longer one is skipped. The protocol
// allows 2,048 characters, so this leaves room for careless sites and none for a runaway text node.
constexpr qsizetype MaxSitemapLocationBytes = 8 * 1024;

// What one sitemap file names.
struct Sitemap
{
    enum class Kind
    {
        UrlSet,     // <urlset>: the locations are pages
        Index,      // <sitemapindex>: the locations are further sitemaps
        NotASitemap // another root element, or a file refused whole (problem says why)
    };

    Kind kind = Kind::NotASitemap;
    std::vector<QByteArray> locations; // each <loc>, trimmed, in UTF-8, in the file's order
    qsizetype entriesPastLimit = 0;    // <loc>s past SitemapLimits::maxEntries, not kept
    QString problem;                   // why the file was refused or not wholly read, for the log; "" when none
};

// Reads a sitemap or a sitemap index as fetched: XML, or XML compressed with gzip whatever the name or
// media type says (found by its leading bytes 1f 8b). <urlset><url><loc> and <sitemapindex><sitemap><loc>
// are taken by local name whatever their namespace, a <loc> only directly inside its <url> or <sitemap>
// (not an extension's <image:loc> further in). Hostile and broken files cost bounded time and memory:
//   - a file larger than limits.maxBytes, plain or once inflated, is refused whole; gzip data is
//     inflated once to measure it (a small buffer at a time, so a bomb is refused at no cost) and only
//     then inflated for reading, so the file held is at most maxBytes; corrupt gzip data is refused;
//   - a file that declares a DTD is refused before anything in it is read, so no entity is ever
//     expanded nor fetched; an undeclared entity is an XML error (below), never resolved;
//   - malformed XML, or gzip data cut short, keeps the locations read before the fault, since a cut
//     transfer still names good pages; problem says where it failed;
//   - past limits.maxEntries locations are counted, not kept; an empty <loc>, or one longer than
//     MaxSitemapLocationBytes, is skipped and counted in problem.
// Beside the file, the XML reader holds the text node it is in whole, so a file with one huge text
// node costs at most about twice its size again.
Sitemap readSitemap(const QByteArray& body, SitemapLimits limits = {});
