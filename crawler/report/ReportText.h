#pragma once

#include "crawl/UrlTable.h"
#include "web/HtmlNames.h"

#include <QByteArray>
#include <QString>

struct ReportInput;

// The texts the reports share, and the escaping of what they take from the crawled site.

// What the reports show for a link: its text, or where it has none what it is (the element and its
// rel, or an image's alt text), marked as a description.
struct LinkLabel
{
    QString text;
    bool described = false; // text describes the element, it is not the link's own text
};
// text is as the link store keeps it: an anchor's text, an image's or area's alt, a <link>'s rel.
LinkLabel linkLabel(HtmlElement element, const QByteArray& text);
// Whether the label is text itself, in printable ASCII that withoutControls() leaves as it is: an
// anchor's own text, most often. The link lists then write the stored bytes as they are.
bool labelIsPlainText(HtmlElement element, QByteArrayView text);

// "broken: HTTP 404", the category's name and the detail.
QString outcomeText(const LinkOutcome& outcome);
// How one URL of a redirect chain answered: its status ("301"), else its category's name.
QString hopAnswer(const UrlRecord& record);

// text with control characters other than tab, line feed and carriage return, and what is no
// character at all (a lone surrogate, U+FFFE, U+FFFF), made U+FFFD: none of them may stand in an
// XML document, and HTML counts them as errors.
QString withoutControls(const QString& text);
// text for an XML or HTML document: controls replaced as above, and &, <, >, " and ' as references.
QString xmlEscaped(const QString& text);
// text as a JSON string, quotes included; valid UTF-8 once converted, whatever text holds.
QString jsonString(const QString& text);
