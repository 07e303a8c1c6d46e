#include "HtmlPage.h"

#include "web/CharacterReferences.h"
#include "web/HtmlCharset.h"
#include "web/HtmlTokenizer.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MaxLinkText = 120;
constexpr qsizetype MaxTitle = 300;
// Bytes of a link's or the title's text gathered before it is shortened.
constexpr qsizetype MaxGatheredText = 8 * MaxTitle;

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
}

QString collapseBlanks(const QString& text, qsizetype limit)
{
    QString out = text.simplified();
    if (out.size() > limit)
        out = out.left(limit - 1) + u'\u2026';
    return out;
}

class PageReader
{
public:
    PageReader(const QByteArray& utf8, const QByteArray& productToken, PageReading what, HtmlPage& page)
        : m_utf8(utf8), m_data(utf8.constData()), m_token(productToken.toLower()), m_what(what), m_page(page)
    {
        m_what.copySpans = m_what.copySpans && utf8.size() < MaxSpannedPage;
    }

    void read()
    {
        HtmlTokenizer tokenizer(m_utf8);
        for (auto token = tokenizer.next(); token != HtmlTokenizer::Token::End; token = tokenizer.next()) {
            switch (token) {
            case HtmlTokenizer::Token::Text:
                onText(tokenizer.textBegin(), tokenizer.textEnd());
                break;
            case HtmlTokenizer::Token::RawText:
                onRawText(tokenizer.textBegin(), tokenizer.textEnd());
                break;
            case HtmlTokenizer::Token::StartTag:
                onStartTag(tokenizer.tag());
                break;
            case HtmlTokenizer::Token::EndTag:
                onEndTag(tokenizer.tag());
                break;
            case HtmlTokenizer::Token::End:
                break;
            }
        }
        closeAnchor();
        if (m_what.text)
            m_page.text = QString::fromUtf8(m_text).simplified().left(MaxPageText);
    }

private:
    // The bytes of [begin, end) with references decoded: a view of the page itself when nothing
    // needs decoding, else of a buffer that the next call reuses.
    QByteArrayView decoded(qsizetype begin, qsizetype end, bool inAttribute)
    {
        const char* from = m_data + begin;
        const char* to = m_data + end;
        if (!needsHtmlDecoding(from, to))
            return QByteArrayView(from, end - begin);
        m_scratch.clear();
        appendHtmlDecoded(m_scratch, from, to, inAttribute);
        return m_scratch;
    }

    static const HtmlAttributeSpan* attribute(const HtmlTag& tag, HtmlAttribute name)
    {
        if (tag.has(name))
            return &tag[name];
        // Inside <svg> and <math>, xlink:href is read as href.
        if (name == HtmlAttribute::Href && tag.inForeign && tag.has(HtmlAttribute::XlinkHref))
            return &tag[HtmlAttribute::XlinkHref];
        return nullptr;
    }

    QString attributeText(const HtmlTag& tag, HtmlAttribute name)
    {
        const HtmlAttributeSpan* span = attribute(tag, name);
        return span ? QString::fromUtf8(decoded(span->valueBegin, span->valueEnd, true)).trimmed() : QString();
    }

    void onText(qsizetype begin, qsizetype end)
    {
        if (m_framesetOk) {
            for (qsizetype i = begin; i < end && m_framesetOk; ++i)
                m_framesetOk = isSpace(m_data[i]);
        }
        if (m_anchor >= 0 && m_anchorText.size() < MaxGatheredText) {
            m_anchorText += decoded(begin, end, false);
            m_anchorText += ' ';
        }
        if (showsText())
            addVisible(decoded(begin, end, false));
    }

    void onRawText(qsizetype begin, qsizetype end)
    {
        switch (m_rawOwner) {
        case HtmlElement::Title:
            if (m_page.title.isEmpty())
                m_page.title =
                    collapseBlanks(QString::fromUtf8(decoded(begin, qMin(end, begin + MaxGatheredText), false)), MaxTitle);
            break;
        case HtmlElement::Textarea:
            if (showsText())
                addVisible(decoded(begin, end, false));
            break;
        case HtmlElement::Style:
            if (m_what.copySpans)
                m_page.copySpans.push_back({quint32(begin), quint32(end), SpanUse::StyleText});
            break;
        default:
            break;
        }
    }

    void onStartTag(const HtmlTag& tag)
    {
        const HtmlElement element = tag.element;
        m_rawOwner = element;
        if ((tag.traits & EndsFramesetStart) || element == HtmlElement::Body)
            m_framesetOk = false;
        if (m_what.copySpans)
            recordSpans(tag);
        switch (element) {
        case HtmlElement::A:
            closeAnchor();
            break;
        case HtmlElement::Frameset:
            if (m_framesetDepth > 0 || (m_framesetOk && !m_framesetDocument)) {
                m_framesetDocument = true;
                ++m_framesetDepth;
            }
            break;
        case HtmlElement::Select:
            m_inSelect = !tag.inForeign;
            break;
        case HtmlElement::Input:
        case HtmlElement::Textarea:
            m_inSelect = false;
            break;
        case HtmlElement::Noscript:
            ++m_noscriptDepth;
            break;
        case HtmlElement::Template:
            ++m_templateDepth;
            break;
        case HtmlElement::Base:
            if (m_page.baseHref.isEmpty())
                m_page.baseHref = attributeText(tag, HtmlAttribute::Href);
            break;
        case HtmlElement::Meta: {
            const QString name = attributeText(tag, HtmlAttribute::Name).toLower();
            if (name == u"robots" || (!m_token.isEmpty() && name.toLatin1() == m_token))
                m_page.robots.merge(parseRobotsContent(attributeText(tag, HtmlAttribute::Content)));
            break;
        }
        default:
            break;
        }
        if (element == HtmlElement::Img) {
            const QString alt = attributeText(tag, HtmlAttribute::Alt);
            if (m_anchor >= 0)
                m_anchorText += alt.toUtf8() + ' ';
            if (showsText())
                addVisible(QByteArray(" " + alt.toUtf8() + " "));
        } else if (!(tag.traits & InlineElement) && showsText()) {
            addVisible(" ");
        }
        readLink(tag);
    }

    void onEndTag(const HtmlTag& tag)
    {
        switch (tag.element) {
        case HtmlElement::A:
            closeAnchor();
            break;
        case HtmlElement::Frameset:
            m_framesetDepth = qMax(0, m_framesetDepth - 1);
            break;
        case HtmlElement::Select:
            m_inSelect = false;
            break;
        case HtmlElement::Noscript:
            m_noscriptDepth = qMax(0, m_noscriptDepth - 1);
            break;
        case HtmlElement::Template:
            m_templateDepth = qMax(0, m_templateDepth - 1);
            break;
        default:
            break;
        }
        if (!(tag.traits & InlineElement) && showsText())
            addVisible(" ");
    }

    // The link the crawl reads from the tag, if any: one per element.
    void readLink(const HtmlTag& tag)
    {
        const HtmlElement element = tag.element;
        for (const LinkAttribute& row : linkAttributesOf(element)) {
            if (row.use == LinkUse::Rewritten)
                continue;
            const HtmlAttributeSpan* span = attribute(tag, row.attribute);
            if (!span || span->valueEnd - span->valueBegin > MaxLinkLength)
                return;
            // The tree builder drops a <frame> outside its <frameset>, everything but frames in a frame
            // set document, and everything but scripts inside <select>.
            const bool dropped = element == HtmlElement::Frame
                                     ? m_framesetDepth == 0
                                     : m_framesetDocument || (m_inSelect && element != HtmlElement::Script);
            if (dropped)
                return;
            QString href = QString::fromUtf8(decoded(span->valueBegin, span->valueEnd, true)).trimmed();
            if (href.isEmpty())
                return;
            const QString rel = element == HtmlElement::Link ? attributeText(tag, HtmlAttribute::Rel) : QString();
            if (rel.contains(u"preconnect"_s, Qt::CaseInsensitive))
                return;
            const quint8 kindBit = quint8(1u << int(row.kind));
            const auto seen = m_seen.find(QStringView(href));
            if (seen != m_seen.end() && (seen.value() & kindBit))
                return;
            PageLink link{std::move(href), {}, row.kind, element, false};
            if (element == HtmlElement::Img) {
                link.text = collapseBlanks(attributeText(tag, HtmlAttribute::Alt), MaxLinkText);
                link.embedded = true;
            }
            link.embedded = link.embedded || (element == HtmlElement::Link && isStyleSheet(rel));
            m_page.links.push_back(std::move(link));
            if (seen != m_seen.end())
                seen.value() |= kindBit;
            else
                m_seen.insert(QStringView(m_page.links.back().href), kindBit);
            if (element == HtmlElement::A)
                m_anchor = qsizetype(m_page.links.size()) - 1;
            return;
        }
    }

    void recordSpans(const HtmlTag& tag)
    {
        const auto add = [this](qsizetype begin, qsizetype end, SpanUse use) {
            m_page.copySpans.push_back({quint32(begin), quint32(end), use});
        };
        for (const LinkAttribute& row : linkAttributesOf(tag.element)) {
            if (const HtmlAttributeSpan* span = attribute(tag, row.attribute); span && span->hasValue)
                add(span->writtenBegin(), span->writtenEnd(), SpanUse::Link);
        }
        for (const HtmlAttribute dropped : droppedCopyAttributes) {
            if (tag.has(dropped))
                add(tag[dropped].nameBegin, tag[dropped].writtenEnd(), SpanUse::Remove);
        }
        if (tag.has(HtmlAttribute::Style) && tag[HtmlAttribute::Style].hasValue)
            add(tag[HtmlAttribute::Style].writtenBegin(), tag[HtmlAttribute::Style].writtenEnd(), SpanUse::StyleAttribute);
        if (tag.element == HtmlElement::Base && tag.has(HtmlAttribute::Href)) {
            const HtmlAttributeSpan& href = tag[HtmlAttribute::Href];
            if (!m_baseSpanned) {
                m_baseSpanned = true;
                const qsizetype begin = href.hasValue ? href.writtenBegin() : href.nameBegin;
                add(begin, href.hasValue ? href.writtenEnd() : begin, SpanUse::Base);
            }
            add(href.nameBegin, href.writtenEnd(), SpanUse::Remove);
        }
        if (tag.element != HtmlElement::Meta)
            return;
        if (tag.has(HtmlAttribute::Charset) && tag[HtmlAttribute::Charset].hasValue)
            add(tag[HtmlAttribute::Charset].writtenBegin(), tag[HtmlAttribute::Charset].writtenEnd(), SpanUse::Charset);
        if (tag.has(HtmlAttribute::Content) && tag[HtmlAttribute::Content].hasValue &&
            attributeText(tag, HtmlAttribute::HttpEquiv).compare(u"content-type"_s, Qt::CaseInsensitive) == 0)
            add(tag[HtmlAttribute::Content].writtenBegin(), tag[HtmlAttribute::Content].writtenEnd(),
                SpanUse::ContentType);
    }

    void closeAnchor()
    {
        if (m_anchor < 0)
            return;
        m_page.links[size_t(m_anchor)].text = collapseBlanks(QString::fromUtf8(m_anchorText), MaxLinkText);
        m_anchor = -1;
        m_anchorText.clear();
    }

    bool showsText() const
    {
        return m_what.text && m_noscriptDepth == 0 && m_templateDepth == 0 && !m_framesetDocument &&
               m_textCharacters <= MaxPageText;
    }

    // Appends text to the page's text with runs of blanks made one space.
    void addVisible(QByteArrayView bytes)
    {
        for (const char c : bytes) {
            if (isSpace(c)) {
                if (!m_text.isEmpty() && m_text.back() != ' ') {
                    m_text += ' ';
                    ++m_textCharacters;
                }
                continue;
            }
            m_text += c;
            if ((c & 0xC0) != 0x80)
                ++m_textCharacters;
        }
    }

    const QByteArray& m_utf8;
    const char* m_data;
    QByteArray m_token;
    PageReading m_what;
    HtmlPage& m_page;

    QByteArray m_scratch;
    QHash<QStringView, quint8> m_seen; // hrefs read, with a bit per LinkKind
    HtmlElement m_rawOwner = HtmlElement::Other;
    qsizetype m_anchor = -1; // the link of the <a> whose text is being gathered
    QByteArray m_anchorText;
    QByteArray m_text;
    qsizetype m_textCharacters = 0;
    bool m_framesetOk = true;
    bool m_framesetDocument = false;
    int m_framesetDepth = 0;
    bool m_inSelect = false;
    int m_noscriptDepth = 0;
    int m_templateDepth = 0;
    bool m_baseSpanned = false;
};

} // namespace

HtmlPage readHtmlPage(const QByteArray& utf8, const QByteArray& productToken, PageReading what)
{
    HtmlPage page;
    PageReader(utf8, productToken, what, page).read();
    return page;
}

HtmlPage parseHtmlPage(const QByteArray& body, const QByteArray& charset, const QByteArray& productToken,
                       bool withText)
{
    return readHtmlPage(htmlAsUtf8(body, charset), productToken, {withText, false});
}

bool isStyleSheet(const QString& rel)
{
    return rel.split(u' ', Qt::SkipEmptyParts).contains(u"stylesheet"_s, Qt::CaseInsensitive);
}
