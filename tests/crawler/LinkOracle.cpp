#include "LinkOracle.h"

#include "web/CrawlUrl.h"
#include "web/HtmlPage.h"
#include "web/HtmlTokenizer.h"

#include <QSet>

#include <gumbo.h>

#include <cctype>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const char* attributeName(HtmlAttribute attribute)
{
    return attribute == HtmlAttribute::Href ? "href" : "src";
}

QStringList sortedUnique(QSet<QString> links)
{
    QStringList list(links.begin(), links.end());
    list.sort();
    return list;
}

QString entry(const char* element, HtmlAttribute attribute, const QUrl& page, const QString& base, const QString& href)
{
    const std::optional<QUrl> url = resolveLink(page, base, href, UrlRules{});
    return url ? QString::fromLatin1(element) + u' ' + QString::fromLatin1(attributeName(attribute)) + u' ' +
                     QString::fromUtf8(url->toEncoded())
               : QString();
}

QString gumboAttribute(const GumboElement& element, const char* name)
{
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found ? QString::fromUtf8(found->value).trimmed() : QString();
}

// The length of an attribute's value as written: quotes and blanks at its ends left out, references
// not decoded, as the page reader measures a value against MaxLinkLength.
qsizetype writtenLength(const GumboElement& element, const char* name)
{
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    if (!found)
        return 0;
    QByteArrayView value(found->original_value.data, qsizetype(found->original_value.length));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f'; };
    while (!value.isEmpty() && blank(value.front()))
        value = value.sliced(1);
    while (!value.isEmpty() && blank(value.back()))
        value.chop(1);
    return value.size();
}

} // namespace

QStringList readerLinks(const QByteArray& utf8, const QUrl& page)
{
    const HtmlPage read = readHtmlPage(utf8, "kestrow");
    QSet<QString> links;
    for (const PageLink& link : read.links) {
        if (isTooLong(link))
            continue; // reported as too long, where the tree's side leaves it out
        for (const LinkAttribute& row : linkAttributesOf(link.element)) {
            if (row.use == LinkUse::Rewritten)
                continue;
            const QString found =
                entry(elementName(link.element), row.attribute, page, read.baseHref, read.linkHref(link));
            if (!found.isEmpty())
                links.insert(found);
            break;
        }
    }
    return sortedUnique(links);
}

QStringList treeLinks(const QByteArray& utf8, const QUrl& page)
{
    const std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size())),
        [](GumboOutput* parsed) { gumbo_destroy_output(&kGumboDefaultOptions, parsed); });
    // Elements in document order, template contents included.
    std::vector<const GumboElement*> elements;
    std::vector<const GumboNode*> stack{output->root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        elements.push_back(&node->v.element);
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
    QString base;
    for (const GumboElement* element : elements) {
        if (element->tag == GUMBO_TAG_BASE && base.isEmpty())
            base = gumboAttribute(*element, "href");
    }
    QSet<QString> links;
    QSet<QString> seen; // kind and href, as the reader lists a link once
    for (const GumboElement* element : elements) {
        const char* name = gumbo_normalized_tagname(element->tag);
        const ElementName known = lookupElement(name, qsizetype(strlen(name)));
        for (const LinkAttribute& row : linkAttributesOf(known.element)) {
            if (row.use == LinkUse::Rewritten)
                continue;
            const QString href = gumboAttribute(*element, attributeName(row.attribute));
            // Too long as written or once decoded: the reader reports it as too long, not as a link.
            if (href.isEmpty() || href.toUtf8().size() > MaxLinkLength ||
                writtenLength(*element, attributeName(row.attribute)) > MaxLinkLength)
                break;
            if (element->tag == GUMBO_TAG_LINK && gumboAttribute(*element, "rel").toLower().contains(u"preconnect"))
                break;
            const QString key = QString::number(int(row.kind)) + u' ' + href;
            if (seen.contains(key))
                break;
            seen.insert(key);
            const QString found = entry(name, row.attribute, page, base, href);
            if (!found.isEmpty())
                links.insert(found);
            break;
        }
    }
    return sortedUnique(links);
}

QString knownDifference(const QByteArray& utf8)
{
    // Inside <svg> and <math> the tree builder has rules of its own that a tokenizer does not follow:
    // HTML elements there (and end tags of HTML elements open outside) close the <svg> at some places
    // and not at others, and <svg><title> holds HTML, where <iframe> or <xmp> hold raw text. A page
    // with no HTML element inside its <svg> or <math> reads the same both ways.
    //
    // A <select> that holds more than options: the tree builder drops the other elements inside it, but
    // takes others (<input>, <textarea>, a second <select>, template contents) as closing it; the reader
    // only keeps to "scripts count inside <select>".
    //
    // A <frameset> among body content: the tree builder takes it, and drops the body read so far, or
    // ignores it, by the frameset-ok flag that many elements clear; the reader counts frames inside a
    // <frameset> that no text, <body> or such element came before.
    //
    // Control characters: gumbo turns them into U+FFFD, where HTML keeps them as they are.
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(utf8[i]);
        if ((c >= 0x01 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F ||
            (c == 0xC2 && i + 1 < utf8.size() && uchar(utf8[i + 1]) >= 0x80 && uchar(utf8[i + 1]) <= 0x9F))
            return u"control characters"_s;
    }
    // A numeric character reference past 32 bits: gumbo's count of it overflows and wraps to some
    // character, where HTML makes any number past U+10FFFF into U+FFFD.
    for (qsizetype at = utf8.indexOf("&#"); at >= 0; at = utf8.indexOf("&#", at + 2)) {
        qsizetype i = at + 2;
        const bool hex = i < utf8.size() && (utf8[i] == 'x' || utf8[i] == 'X');
        i += hex ? 1 : 0;
        while (i < utf8.size() && utf8[i] == '0')
            ++i;
        qsizetype digits = 0;
        while (i + digits < utf8.size() && (hex ? isxdigit(uchar(utf8[i + digits])) : isdigit(uchar(utf8[i + digits]))))
            ++digits;
        if (digits > (hex ? 7 : 9))
            return u"a numeric character reference past 32 bits"_s;
    }
    HtmlTokenizer tokenizer(utf8);
    bool inSelect = false;
    bool bodyContent = false;
    bool frameset = false;
    bool inSvgTitle = false;
    int openInForeign[256] = {}; // SVG elements that are HTML ones too, by HtmlElement
    for (auto token = tokenizer.next(); token != HtmlTokenizer::Token::End; token = tokenizer.next()) {
        if (token == HtmlTokenizer::Token::Text) {
            for (qsizetype i = tokenizer.textBegin(); i < tokenizer.textEnd(); ++i)
                bodyContent = bodyContent || !QChar::isSpace(uchar(utf8[i]));
        }
        if (token != HtmlTokenizer::Token::StartTag && token != HtmlTokenizer::Token::EndTag)
            continue;
        const HtmlTag& tag = tokenizer.tag();
        const HtmlElement element = tag.element;
        // A NUL where an attribute's name starts: gumbo drops it, HTML keeps it as U+FFFD in the name, so
        // "<a \0href=x>" has no href.
        for (qsizetype i = tag.begin + 1; i < tag.end; ++i) {
            if (utf8[i] == '\0' && QByteArrayView(" \t\n\f\r/\"'").contains(utf8[i - 1]))
                return u"a NUL at the start of an attribute's name"_s;
        }
        if (element == HtmlElement::Select)
            inSelect = !tag.isEnd;
        else if (inSelect && !tag.isEnd && element != HtmlElement::Script)
            return u"markup other than options inside <select>"_s;
        const bool headElement = element == HtmlElement::Link || element == HtmlElement::Meta ||
                                 element == HtmlElement::Base || element == HtmlElement::Title ||
                                 element == HtmlElement::Script || element == HtmlElement::Style;
        if (element == HtmlElement::Frameset || element == HtmlElement::Frame || element == HtmlElement::Noframes) {
            frameset = true;
            if (bodyContent)
                return u"a frame set among body content"_s;
        } else if (!tag.isEnd && frameset) {
            return u"a frame set among body content"_s; // ignored there, scripts and styles too
        } else if (!tag.isEnd && !headElement) {
            bodyContent = true;
        }
        if (inSvgTitle && !tag.isEnd)
            return u"a tag inside <svg><title>"_s;
        if (tag.element == HtmlElement::Title && tag.inForeign)
            inSvgTitle = !tag.isEnd;
        switch (tag.element) {
        case HtmlElement::A: // SVG elements as well; an end tag without its start closes the <svg>
        case HtmlElement::Script:
        case HtmlElement::Style:
        case HtmlElement::Title:
            if (tag.inForeign) {
                int& open = openInForeign[int(tag.element)];
                if (tag.isEnd && open == 0)
                    return u"an end tag inside <svg> or <math> of an element open outside"_s;
                open += tag.isEnd ? -1 : tag.selfClosing ? 0 : 1;
            }
            continue;
        case HtmlElement::Other: // not an HTML element the reader knows
        case HtmlElement::Image:
        case HtmlElement::Svg:
        case HtmlElement::Math:
            continue;
        default:
            if (tag.inForeign)
                return u"an HTML element inside <svg> or <math>"_s;
        }
    }
    return {};
}
