#pragma once

#include <QByteArray>
#include <QStringList>
#include <QUrl>

// The links of a page as "element attribute url" (resolved against page and its <base href>, as the
// crawl resolves them), sorted and each listed once: as the page reader finds them, and as the HTML
// tree builder (gumbo, the oracle of the differential tests) finds them.
QStringList readerLinks(const QByteArray& utf8, const QUrl& page);
QStringList treeLinks(const QByteArray& utf8, const QUrl& page);

// Why the two may differ on this page, or an empty string when they must not: the places where the tree
// builder moves or drops what the tokenizer reads.
QString knownDifference(const QByteArray& utf8);
