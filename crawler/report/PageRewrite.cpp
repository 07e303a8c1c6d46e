// Rewriting a copied page: the HTML5 parser finds the link attributes and where each stands in the
// text, and the page is put together again with only those spans changed, so everything else stays
// byte for byte as the site sent it.
#include "report/CopyRewrite.h"

#include "report/Report.h"
#include "web/HtmlPage.h"
#include "web/LenientHtmlScan.h"
#include "web/ParsedHtml.h"

#include <gumbo.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Edit
{
    qsizetype begin = 0;
    qsizetype end = 0;
    QByteArray replacement;
};

struct LinkAttribute
{
    GumboTag tag;
    const char* name;
};

constexpr LinkAttribute linkAttributes[] = {
    {GUMBO_TAG_A, "href"},          {GUMBO_TAG_AREA, "href"},      {GUMBO_TAG_FRAME, "src"},
    {GUMBO_TAG_IFRAME, "src"},      {GUMBO_TAG_IMG, "src"},        {GUMBO_TAG_SCRIPT, "src"},
    {GUMBO_TAG_LINK, "href"},       {GUMBO_TAG_EMBED, "src"},      {GUMBO_TAG_SOURCE, "src"},
    {GUMBO_TAG_AUDIO, "src"},       {GUMBO_TAG_VIDEO, "src"},      {GUMBO_TAG_VIDEO, "poster"},
    {GUMBO_TAG_INPUT, "src"},       {GUMBO_TAG_OBJECT, "data"},    {GUMBO_TAG_FORM, "action"},
    {GUMBO_TAG_BODY, "background"}, {GUMBO_TAG_TABLE, "background"}, {GUMBO_TAG_TD, "background"},
    {GUMBO_TAG_TH, "background"},
};

// Attributes taken out of every element: they would load other files than the copies, or keep the
// copies from loading from disk.
constexpr const char* droppedAttributes[] = {"srcset", "imagesrcset", "integrity", "crossorigin"};

class EditCollector
{
public:
    explicit EditCollector(const QByteArray& text) : m_text(text) {}

    std::vector<Edit> edits;
    QString baseHref;

    // The span of an attribute's value as written, quotes included; false when it has no value.
    bool valueSpan(const GumboAttribute& attribute, qsizetype* begin, qsizetype* end) const
    {
        return attribute.original_value.data > attribute.original_name.data && span(attribute.original_value, begin, end);
    }

    // The span of the whole attribute, name to value.
    bool wholeSpan(const GumboAttribute& attribute, qsizetype* begin, qsizetype* end) const
    {
        qsizetype valueBegin = 0;
        qsizetype valueEnd = 0;
        if (!span(attribute.original_name, begin, end))
            return false;
        if (valueSpan(attribute, &valueBegin, &valueEnd))
            *end = valueEnd;
        return true;
    }

    void replaceValue(const GumboAttribute& attribute, const QString& value)
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        if (valueSpan(attribute, &begin, &end))
            edits.push_back({begin, end, '"' + htmlEscaped(value).toUtf8() + '"'});
    }

    void remove(const GumboAttribute& attribute)
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        if (wholeSpan(attribute, &begin, &end))
            edits.push_back({begin, end, {}});
    }

private:
    bool span(const GumboStringPiece& piece, qsizetype* begin, qsizetype* end) const
    {
        const char* start = m_text.constData();
        if (piece.length == 0 || piece.data < start || piece.data + piece.length > start + m_text.size())
            return false;
        *begin = piece.data - start;
        *end = *begin + qsizetype(piece.length);
        return true;
    }

    const QByteArray& m_text;
};

// A style attribute's url() values, read against the page like its links.
void rewriteStyle(EditCollector& collector, const GumboAttribute& attribute, const QString& value, const LinkTarget& target)
{
    const QByteArray style = value.toUtf8();
    const QByteArray changed = rewriteStyleSheetLinks(
        style, [&](const QString& href, const QString&) { return target(href, collector.baseHref); });
    if (changed != style)
        collector.replaceValue(attribute, QString::fromUtf8(changed));
}

// The text of a <style> element, whose span the parser knows.
void rewriteStyleElement(const GumboNode* node, const QByteArray& text, EditCollector& collector, const LinkTarget& target)
{
    const GumboVector& children = node->v.element.children;
    if (children.length != 1)
        return;
    const auto* child = static_cast<const GumboNode*>(children.data[0]);
    if (child->type != GUMBO_NODE_TEXT && child->type != GUMBO_NODE_WHITESPACE)
        return;
    const GumboStringPiece& piece = child->v.text.original_text;
    const char* start = text.constData();
    if (piece.length == 0 || piece.data < start || piece.data + piece.length > start + text.size())
        return;
    const QByteArray style(piece.data, qsizetype(piece.length));
    const QByteArray changed = rewriteStyleSheetLinks(
        style, [&](const QString& href, const QString&) { return target(href, collector.baseHref); });
    if (changed != style)
        collector.edits.push_back({piece.data - start, piece.data - start + qsizetype(piece.length), changed});
}

void collectEdits(const GumboNode* node, EditCollector& collector, const LinkTarget& target)
{
    const GumboElement& element = node->v.element;
    const GumboVector& attributes = element.attributes;
    for (unsigned i = 0; i < attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
        const QByteArray name(attribute->name);
        const QString value = QString::fromUtf8(attribute->value).trimmed();
        if (std::any_of(std::begin(droppedAttributes), std::end(droppedAttributes),
                        [&name](const char* dropped) { return name == dropped; })) {
            collector.remove(*attribute);
            continue;
        }
        if (element.tag == GUMBO_TAG_BASE && name == "href") {
            collector.remove(*attribute);
            continue;
        }
        if (element.tag == GUMBO_TAG_META && name == "charset") {
            collector.replaceValue(*attribute, u"utf-8"_s);
            continue;
        }
        if (element.tag == GUMBO_TAG_META && name == "content") {
            const GumboAttribute* equiv = gumbo_get_attribute(&attributes, "http-equiv");
            if (equiv && QByteArray(equiv->value).trimmed().toLower() == "content-type")
                collector.replaceValue(*attribute, u"text/html; charset=utf-8"_s);
            continue;
        }
        if (name == "style") {
            rewriteStyle(collector, *attribute, value, target);
            continue;
        }
        const bool isLink = std::any_of(std::begin(linkAttributes), std::end(linkAttributes),
                                        [&](const LinkAttribute& link) { return link.tag == element.tag && name == link.name; });
        if (!isLink || value.isEmpty())
            continue;
        const QString changed = target(value, collector.baseHref);
        if (!changed.isNull())
            collector.replaceValue(*attribute, changed);
    }
}

// The first <base href> of the document, as its links are read against it.
QString firstBaseHref(const GumboNode* root)
{
    QString href;
    forEachGumboElement(root, false, [&href](const GumboNode* node) {
        if (node->v.element.tag != GUMBO_TAG_BASE)
            return true;
        const GumboAttribute* attribute = gumbo_get_attribute(&node->v.element.attributes, "href");
        if (!attribute)
            return true;
        href = QString::fromUtf8(attribute->value).trimmed();
        return false;
    });
    return href;
}

QByteArray applyEdits(const QByteArray& text, std::vector<Edit>& edits)
{
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype at = 0;
    for (const Edit& edit : edits) {
        if (edit.begin < at)
            continue; // overlaps the one before: attributes never do, but keep the text whole if they did
        out.append(text.constData() + at, edit.begin - at);
        out.append(edit.replacement);
        at = edit.end;
    }
    out.append(text.constData() + at, text.size() - at);
    return out;
}

} // namespace

QByteArray rewritePageLinks(const QByteArray& utf8, const LinkTarget& target, const QString& liveUrl)
{
    if (htmlNestingDepth(utf8) > MaxParsedNesting)
        return "<base href=\"" + htmlEscaped(liveUrl).toUtf8() + "\">\n" + utf8;
    const ParsedHtml output = parseHtmlDocument(utf8);
    if (!output)
        return utf8;
    EditCollector collector(utf8);
    collector.baseHref = firstBaseHref(output->root);
    forEachGumboElement(output->root, true, [&](const GumboNode* node) {
        collectEdits(node, collector, target);
        if (node->v.element.tag == GUMBO_TAG_STYLE)
            rewriteStyleElement(node, utf8, collector, target);
        return true;
    });
    return applyEdits(utf8, collector.edits);
}
