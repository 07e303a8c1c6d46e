#include "HtmlPage.h"

#include "web/LenientHtmlScan.h"
#include "web/ParsedHtml.h"

#include <QSet>
#include <QStringDecoder>

#include <gumbo.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MaxLinkText = 120;
constexpr qsizetype MaxTitle = 300;

QString attribute(const GumboElement& element, const char* name)
{
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found ? QString::fromUtf8(found->value).trimmed() : QString();
}

QString collapseBlanks(const QString& text, qsizetype limit)
{
    QString out = text.simplified();
    if (out.size() > limit)
        out = out.left(limit - 1) + u'\u2026';
    return out;
}

// The text inside node, with images standing for their alt text; stops once enough is gathered.
QString textOf(const GumboNode* root, qsizetype limit)
{
    QString text;
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty() && text.size() < limit * 2) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
            text += QString::fromUtf8(node->v.text.text) + u' ';
            continue;
        }
        if (node->type != GUMBO_NODE_ELEMENT)
            continue;
        if (node->v.element.tag == GUMBO_TAG_IMG) {
            text += attribute(node->v.element, "alt") + u' ';
            continue;
        }
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
    return collapseBlanks(text, limit);
}

// Elements inside a line of text: their text runs on into what surrounds them ("gir<b>affe</b>").
bool isInline(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_A: case GUMBO_TAG_ABBR: case GUMBO_TAG_B: case GUMBO_TAG_BDI: case GUMBO_TAG_BDO:
    case GUMBO_TAG_BIG: case GUMBO_TAG_CITE: case GUMBO_TAG_CODE: case GUMBO_TAG_DATA: case GUMBO_TAG_DFN:
    case GUMBO_TAG_EM: case GUMBO_TAG_FONT: case GUMBO_TAG_I: case GUMBO_TAG_KBD: case GUMBO_TAG_LABEL:
    case GUMBO_TAG_MARK: case GUMBO_TAG_Q: case GUMBO_TAG_S: case GUMBO_TAG_SAMP: case GUMBO_TAG_SMALL:
    case GUMBO_TAG_SPAN: case GUMBO_TAG_STRIKE: case GUMBO_TAG_STRONG: case GUMBO_TAG_SUB: case GUMBO_TAG_SUP:
    case GUMBO_TAG_TIME: case GUMBO_TAG_TT: case GUMBO_TAG_U: case GUMBO_TAG_VAR: case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

// The text a reader sees: text nodes outside scripts, styles, templates and the head, images by
// their alt text, other elements apart from each other. Stops at limit characters.
QString visibleText(const GumboNode* root, qsizetype limit)
{
    QString text;
    std::vector<const GumboNode*> stack{root}; // nullptr: the end of an element that stands apart
    while (!stack.empty() && text.size() < limit) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (!node) {
            text += u' ';
            continue;
        }
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA || node->type == GUMBO_NODE_WHITESPACE) {
            text += QString::fromUtf8(node->v.text.text);
            continue;
        }
        if (node->type != GUMBO_NODE_ELEMENT)
            continue;
        switch (node->v.element.tag) {
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_TEMPLATE:
            continue;
        case GUMBO_TAG_IMG:
            text += u' ' + attribute(node->v.element, "alt") + u' ';
            continue;
        default:
            break;
        }
        if (!isInline(node->v.element.tag)) {
            text += u' ';
            stack.push_back(nullptr);
        }
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
    return text.simplified().left(limit);
}

struct LinkSource
{
    GumboTag tag;
    const char* attribute;
    LinkKind kind;
};

constexpr LinkSource linkSources[] = {
    {GUMBO_TAG_A, "href", LinkKind::Anchor},       {GUMBO_TAG_AREA, "href", LinkKind::Anchor},
    {GUMBO_TAG_FRAME, "src", LinkKind::Frame},     {GUMBO_TAG_IFRAME, "src", LinkKind::Frame},
    {GUMBO_TAG_IMG, "src", LinkKind::Resource},    {GUMBO_TAG_SCRIPT, "src", LinkKind::Resource},
    {GUMBO_TAG_LINK, "href", LinkKind::Resource},  {GUMBO_TAG_EMBED, "src", LinkKind::Resource},
    {GUMBO_TAG_SOURCE, "src", LinkKind::Resource}, {GUMBO_TAG_AUDIO, "src", LinkKind::Resource},
    {GUMBO_TAG_VIDEO, "src", LinkKind::Resource},
};

class PageCollector
{
public:
    PageCollector(HtmlPage& page, const QByteArray& productToken) : m_page(page), m_token(productToken) {}

    void visit(const GumboNode* node)
    {
        const GumboElement& element = node->v.element;
        switch (element.tag) {
        case GUMBO_TAG_TITLE:
            if (m_page.title.isEmpty())
                m_page.title = textOf(node, MaxTitle);
            return;
        case GUMBO_TAG_BASE:
            if (m_page.baseHref.isEmpty())
                m_page.baseHref = attribute(element, "href");
            return;
        case GUMBO_TAG_META: {
            const QString name = attribute(element, "name").toLower();
            if (name == u"robots" || (!m_token.isEmpty() && name.toLatin1() == m_token))
                m_page.robots.merge(parseRobotsContent(attribute(element, "content")));
            return;
        }
        default:
            break;
        }
        for (const LinkSource& source : linkSources) {
            if (source.tag != element.tag)
                continue;
            const QString href = attribute(element, source.attribute);
            if (href.isEmpty())
                return;
            if (element.tag == GUMBO_TAG_LINK && attribute(element, "rel").toLower().contains(u"preconnect"))
                return;
            const QString key = QString::number(int(source.kind)) + u' ' + href;
            if (m_seen.contains(key))
                return;
            m_seen.insert(key);
            const QString text =
                element.tag == GUMBO_TAG_IMG ? collapseBlanks(attribute(element, "alt"), MaxLinkText) : textOf(node, MaxLinkText);
            const bool embedded = element.tag == GUMBO_TAG_IMG ||
                                  (element.tag == GUMBO_TAG_LINK && isStyleSheet(attribute(element, "rel")));
            m_page.links.push_back({href, text, source.kind, embedded});
            return;
        }
    }

private:
    HtmlPage& m_page;
    QByteArray m_token;
    QSet<QString> m_seen;
};

QByteArray sniffMetaCharset(const QByteArray& body)
{
    const QByteArray head = body.left(2048).toLower();
    const qsizetype at = head.indexOf("charset=");
    if (at < 0)
        return {};
    qsizetype begin = at + 8;
    while (begin < head.size() && (head.at(begin) == '"' || head.at(begin) == '\'' || head.at(begin) == ' '))
        ++begin;
    qsizetype end = begin;
    while (end < head.size() && (std::isalnum(static_cast<unsigned char>(head.at(end))) || head.at(end) == '-' ||
                                 head.at(end) == '_' || head.at(end) == ':' || head.at(end) == '.'))
        ++end;
    return head.mid(begin, end - begin);
}

} // namespace

QByteArray htmlAsUtf8(const QByteArray& body, QByteArray charset)
{
    if (charset.isEmpty())
        charset = sniffMetaCharset(body);
    charset = charset.trimmed().toLower();
    if (charset.isEmpty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii")
        return body;
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return body;
    return QString(decoder.decode(body)).toUtf8();
}

bool isStyleSheet(const QString& rel)
{
    return rel.split(u' ', Qt::SkipEmptyParts).contains(u"stylesheet"_s, Qt::CaseInsensitive);
}

HtmlPage parseHtmlPage(const QByteArray& body, const QByteArray& charset, const QByteArray& productToken,
                       bool withText)
{
    HtmlPage page;
    const QByteArray utf8 = htmlAsUtf8(body, charset);
    if (htmlNestingDepth(utf8) > MaxParsedNesting)
        return scanHtmlLeniently(utf8, productToken);
    const ParsedHtml output = parseHtmlDocument(utf8);
    if (!output)
        return page;

    PageCollector collector(page, productToken.toLower());
    forEachGumboElement(output->root, true, [&collector](const GumboNode* node) {
        collector.visit(node);
        return true;
    });
    if (withText)
        page.text = visibleText(output->root, MaxPageText);
    return page;
}
