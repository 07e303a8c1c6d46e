#pragma once

#include <QByteArray>

// The text of an HTML document as UTF-8. A byte order mark decides first; then charset, the one the
// server named; then a charset declared near the start of the page; else UTF-8. A page that declares
// UTF-16 in its own text is read as UTF-8, as HTML has it: text that can declare anything in ASCII is
// not UTF-16.
QByteArray htmlAsUtf8(const QByteArray& body, QByteArray charset);
