/*
 * Turns links, outcomes and crawled text into the wording and escaped strings that reports are
 * built from. The functions keep no state and return new values. Labels and outcome texts come
 * back unescaped, with literal angle brackets and quotes, so they still have to pass through the
 * XML or JSON escaper on output. Both escapers first run the same control filter and then handle
 * only their own format's special characters.
 */
#include "ReportText.h"

#include "web/LinkCategory.h"

#include <algorithm>

using namespace Qt::StringLiterals;

LinkLabel linkLabel(HtmlElement element, const QByteArray& text)
{
    const QString own = QString::fromUtf8(text);
    const QString name = QString::fromLatin1(elementName(element));
    switch (element) {
    case HtmlElement::A:
        return own.isEmpty() ? LinkLabel{u"<a> without text"_s, true} : LinkLabel{own, false};
    case HtmlElement::Img:
    case HtmlElement::Area:
        return {own.isEmpty() ? QString(u'<' + name + u"> without alt text")
                              : QString(u'<' + name + u"> alt \"" + own + u'"'),
                true};
    case HtmlElement::Link:
        return {own.isEmpty() ? u"<link>"_s : QString(u"<link rel=\""_s + own + u"\">"), true};
    case HtmlElement::Other:
        return {own, false};
    default:
        return {QString(u'<' + name + u'>'), true};
    }
}

bool labelIsPlainText(HtmlElement element, QByteArrayView text)
{
    // Empty text is refused here because all_of holds for an empty range, while an empty anchor
    // gets a described label instead.
    if (text.isEmpty() || (element != HtmlElement::A && element != HtmlElement::Other))
        return false;
    // The cast matters where char is signed: byte 0xC3 would otherwise compare as negative.
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) >= 0x20 && uchar(c) < 0x7f; });
}

QString outcomeText(const LinkOutcome& outcome)
{
    return categoryName(outcome.category) + (outcome.detail.isEmpty() ? QString() : u": "_s + outcome.detail);
}

QString hopAnswer(const UrlRecord& record)
{
    return record.status > 0 ? QString::number(record.status) : categoryName(record.category);
}

QString withoutControls(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out.at(i).unicode();
        // Covers C0 except tab, line feed and carriage return, then DEL and C1 (0x7F to 0x9F).
        const bool control = (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7f && c < 0xa0);
        bool lone = false;
        if (QChar::isHighSurrogate(c)) {
            // Stepping over the low half keeps the next round from taking it for a lone surrogate.
            // Replacement is unit for unit, so the length and later indexes stay valid.
            if (i + 1 < out.size() && QChar::isLowSurrogate(out.at(i + 1).unicode()))
                ++i; // a pair: one character
            else
                lone = true;
        } else if (QChar::isLowSurrogate(c)) {
            lone = true;
        }
        if (control || lone || c == 0xfffe || c == 0xffff)
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

QString xmlEscaped(const QString& text)
{
    const QString clean = withoutControls(text);
    QString out;
    out.reserve(clean.size() + clean.size() / 8);
    for (const QChar c : clean) {
        switch (c.unicode()) {
        case '&':
            out += u"&amp;";
            break;
        case '<':
            out += u"&lt;";
            break;
        case '>':
            out += u"&gt;";
            break;
        case '"':
            out += u"&quot;";
            break;
        case '\'':
            out += u"&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString jsonString(const QString& text)
{
    const QString clean = withoutControls(text);
    QString out;
    out.reserve(clean.size() + 2);
    out += u'"';
    for (const QChar c : clean) {
        switch (c.unicode()) {
        case '"':
            out += u"\\\"";
            break;
        case '\\':
            out += u"\\\\";
            break;
        case '\n':
            out += u"\\n";
            break;
        case '\r':
            out += u"\\r";
            break;
        case '\t':
            out += u"\\t";
            break;
        default:
            out += c;
        }
    }
    out += u'"';
    return out;
}
