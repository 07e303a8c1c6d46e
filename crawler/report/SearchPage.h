#pragma once

#include <QByteArray>
#include <QString>

// The site-search page of the report folder: plain HTML and JavaScript that the browser runs from
// disk, without a server or anything downloaded. Its index is a script file beside it that assigns
// the pages to a global, read with a <script> element, since a page opened from disk may not fetch
// other files. A query in the address's fragment or query string (#q=word, ?q=word) is searched for
// at once, as if typed.
QString searchPageFileName();
QString searchIndexFileName();

// The page, titled after the project.
QByteArray searchPageHtml(const QString& projectName);

// The index file's opening and closing around its entries, which are JSON arrays
// [title, address, snippet, words] separated by commas.
QByteArray searchIndexOpening();
QByteArray searchIndexClosing();
