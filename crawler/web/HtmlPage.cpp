/*
 * Turns the tokens of an HTML page into an HtmlPage: links, title, robots directives and, on
 * request, visible text, anchors and the spans a copy rewrites. PageReader::read passes each token
 * to one handler, and the handlers share a few flags and depths (frame set, select, noscript,
 * template) that stand in for a tree. Values are kept as positions in the page, or in its pool
 * when they had to be decoded, and LinkSet finds repeated links by comparing those bytes. The text
 * of an <a> is known only after its link is listed, so closeAnchor fills it in later.
 */
#include "HtmlPage.h"

#include "web/AsciiBytes.h"
#include "web/CharacterReferences.h"
#include "web/HtmlCharset.h"
#include "web/HtmlTokenizer.h"
#include "web/LinkRelations.h"
#include "web/PageAnchors.h"

#include <QHash>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MaxLinkText = 120;
constexpr qsizetype MaxTitle = 300;
// Bytes of a link's or the title's text gathered before it is shortened.
constexpr qsizetype MaxGatheredText = 8 * MaxTitle;

// The limit counts UTF-16 units and includes the ellipsis: with a limit of 120, a text of 130
// keeps its first 119 and gains the ellipsis. limit must be at least 1.
QString collapseBlanks(const QString& text, qsizetype limit)
{
    QString out = text.simplified();
    if (out.size() > limit)
        out = out.left(limit - 1) + u'\u2026';
    return out;
}

// The hrefs read so far, each with a bit per LinkKind it was read with: an open-addressed table of
// link numbers (first link with the href, plus one), 5 bytes a slot.
class LinkSet
{
public:
    // The slot of href: its link number, or 0 where it would go.
    quint32& slotOf(QByteArrayView href, const HtmlPage& page)
    {
        // Growing comes before the search because it moves the slots. It also keeps the table at
        // most half full, without which find might meet no free slot and never end: the first call
        // makes 64 slots, and once 32 hrefs are in, the next call makes 128.
        if (m_count * 2 >= m_slots.size())
            grow(page);
        return m_slots[find(href, page)];
    }
    // slot must come from the latest slotOf call and still be 0. The link has to be in page.links
    // before the next search, which reads its href from there.
    void insert(quint32& slot, quint32 linkNumber)
    {
        slot = linkNumber;
        ++m_count;
    }
    // The index is worked out from the slot's address, so slot must be a reference into m_slots,
    // not a copy of its value.
    quint8& kinds(const quint32& slot) { return m_kinds[size_t(&slot - m_slots.data())]; }

private:
    size_t find(QByteArrayView href, const HtmlPage& page) const
    {
        // The size is a power of two (64, then doubled), so the mask does the work of a modulo and
        // the probe wraps round to slot 0.
        const size_t mask = m_slots.size() - 1;
        for (size_t i = qHash(href) & mask;; i = (i + 1) & mask) {
            if (m_slots[i] == 0 || page.hrefBytes(page.links[m_slots[i] - 1]) == href)
                return i;
        }
    }

    void grow(const HtmlPage& page)
    {
        // m_slots is already the new table when m_kinds is sized from it, which keeps the two the
        // same length. m_count stays as it is, since the same hrefs go back in.
        std::vector<quint32> slots = std::exchange(m_slots, std::vector<quint32>(qMax<size_t>(64, m_slots.size() * 2)));
        std::vector<quint8> kinds = std::exchange(m_kinds, std::vector<quint8>(m_slots.size()));
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i] == 0)
                continue;
            // No hash is stored, so each href is read from the page and hashed again. The hrefs in
            // the table all differ, so find stops at a free slot.
            const size_t to = find(page.hrefBytes(page.links[slots[i] - 1]), page);
            m_slots[to] = slots[i];
            m_kinds[to] = kinds[i];
        }
    }

    std::vector<quint32> m_slots;
    std::vector<quint8> m_kinds;
    size_t m_count = 0;
};

// Whether a <script> of this type runs: no type, a JavaScript one or a module; not a data block.
bool runsScript(const QString& type)
{
    // Looking for the word inside the type also accepts forms such as "application/x-javascript"
    // or a type followed by parameters, while "application/json" matches nothing and counts as
    // data.
    const QString t = type.trimmed().toLower();
    return t.isEmpty() || t == u"module" || t.contains(u"javascript") || t.contains(u"ecmascript");
}

class PageReader
{
public:
    // utf8 and page are held by reference and must outlive the reader. page.source shares the same
    // bytes, so positions taken while reading stay good for the finished page. Spans store 32-bit
    // positions, and a page of MaxSpannedPage bytes or more gets none at all.
    PageReader(const QByteArray& utf8, const QByteArray& productToken, PageReading what, HtmlPage& page)
        : m_utf8(utf8), m_data(utf8.constData()), m_token(productToken.toLower()), m_what(what), m_page(page)
    {
        m_page.source = utf8;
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
        // An <a> still open at the end of the page gets its text here.
        closeAnchor();
        // m_text may end in a blank and may pass the limit by the last piece added, hence the
        // trimming and the cut.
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
        // The value is copied out of the decoding buffer at once, so the results of several calls
        // can be held side by side. A missing attribute and an empty value both give an empty
        // string.
        const HtmlAttributeSpan* span = attribute(tag, name);
        return span ? QString::fromUtf8(decoded(span->valueBegin, span->valueEnd, true)).trimmed() : QString();
    }

    void onText(qsizetype begin, qsizetype end)
    {
        // Text other than blanks belongs to the body, and a <frameset> that comes after it is
        // ignored.
        if (m_framesetOk) {
            for (qsizetype i = begin; i < end && m_framesetOk; ++i)
                m_framesetOk = isHtmlSpace(m_data[i]);
        }
        // The limit is tested before a run is added, so the gathered text can pass it by one run;
        // closeAnchor shortens the result.
        if (m_anchor >= 0 && m_anchorText.size() < MaxGatheredText) {
            m_anchorText += decoded(begin, end, false);
            m_anchorText += ' ';
        }
        if (showsText())
            addVisible(decoded(begin, end, false));
        // Counted even when the text was not asked for, because PageShape::looksBuiltByScript
        // depends on it. The loop stops at MaxShapeText, so a long page costs little here.
        if (m_noscriptDepth == 0 && m_templateDepth == 0) {
            qsizetype& shown = m_page.shape.textCharacters;
            for (qsizetype i = begin; i < end && shown < PageShape::MaxShapeText; ++i)
                shown += isHtmlSpace(m_data[i]) ? 0 : 1;
        }
    }

    // Raw text directly follows the start tag that opened it, so m_rawOwner, set at each start
    // tag, names the element it belongs to. The content of other elements, such as <script>, is
    // dropped.
    void onRawText(qsizetype begin, qsizetype end)
    {
        switch (m_rawOwner) {
        case HtmlElement::Title:
            // A later <title> is used only while the title is still empty. At most 2400 bytes (8 *
            // 300) are decoded for the 300 characters kept.
            if (m_page.title.isEmpty())
                m_page.title = collapseBlanks(
                    QString::fromUtf8(decoded(begin, qMin(end, begin + MaxGatheredText), false)), MaxTitle);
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

    // The order matters. Anchors are recorded before the switch raises the template depth, so the
    // id of the <template> tag itself still counts as part of the page. The switch brings the
    // state up to date and closes an open <a>; readLink comes last because it judges the tag by
    // that state and may open a new <a>.
    void onStartTag(const HtmlTag& tag)
    {
        const HtmlElement element = tag.element;
        m_rawOwner = element;
        if ((tag.traits & EndsFramesetStart) || element == HtmlElement::Body)
            m_framesetOk = false;
        if (m_what.copySpans)
            recordSpans(tag);
        if (m_what.anchors && m_templateDepth == 0)
            recordAnchors(tag);
        switch (element) {
        case HtmlElement::A:
            closeAnchor();
            break;
        case HtmlElement::Frameset:
            // The first <frameset> is accepted only before any body content, later ones only while
            // nested. For one frame set inside another the depth goes 1, 2, 1, 0; a further
            // <frameset> is then ignored, since m_framesetDocument stays set.
            if (m_framesetDepth > 0 || (m_framesetOk && !m_framesetDocument)) {
                m_framesetDocument = true;
                ++m_framesetDepth;
            }
            break;
        case HtmlElement::Select:
            // A <select> inside <svg> or <math> is not the HTML element, so it does not hold back
            // the links after it.
            m_inSelect = !tag.inForeign;
            break;
        case HtmlElement::Input:
        case HtmlElement::Textarea:
            // Either of these is taken to end an open <select>, so links after it count even when
            // no </select> came.
            m_inSelect = false;
            break;
        case HtmlElement::Noscript:
            ++m_noscriptDepth;
            break;
        case HtmlElement::Template:
            ++m_templateDepth;
            break;
        case HtmlElement::Script:
            if (runsScript(attributeText(tag, HtmlAttribute::Type)))
                ++m_page.shape.scripts;
            break;
        case HtmlElement::Base:
            if (m_page.baseHref.isEmpty())
                m_page.baseHref = attributeText(tag, HtmlAttribute::Href);
            break;
        case HtmlElement::Meta: {
            const QString name = attributeText(tag, HtmlAttribute::Name).toLower();
            // Without the test for an empty token, a <meta> with no name would match it and have
            // its content read as robots directives.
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
            // The blanks keep the alt text from running into the words on either side.
            if (showsText())
                addVisible(QByteArray(" " + alt.toUtf8() + " "));
        } else if (!(tag.traits & InlineElement) && showsText()) {
            // Text before and after such a tag belongs to different words. addVisible drops the
            // space if one is already there.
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
            // A stray end tag must not take the depth below 0, or the next real <frameset> would
            // only bring it back to 0 and its frames would be dropped. The noscript and template
            // depths are held at 0 for the same reason.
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
        // The depth has already gone up for the <template> tag itself. Form actions are covered
        // too, since they are read further down.
        if (m_templateDepth > 0 && !m_what.templateLinks)
            return;
        const HtmlElement element = tag.element;
        if (element == HtmlElement::Form) {
            readFormAction(tag);
            return;
        }
        // Only the first row that is not Rewritten is used, as each path after that test returns.
        // recordSpans goes through the same rows, with the Rewritten ones included.
        for (const LinkAttribute& row : linkAttributesOf(element)) {
            if (row.use == LinkUse::Rewritten)
                continue;
            const HtmlAttributeSpan* span = attribute(tag, row.attribute);
            if (!span)
                return;
            // The tree builder drops a <frame> outside its <frameset>, everything but frames in a frame
            // set document, and everything but scripts inside <select>.
            const bool dropped = element == HtmlElement::Frame
                                     ? m_framesetDepth == 0
                                     : m_framesetDocument || (m_inSelect && element != HtmlElement::Script);
            if (dropped)
                return;
            PageLink link;
            if (!keepHref(*span, link))
                return;
            const QString rel = element == HtmlElement::Link ? attributeText(tag, HtmlAttribute::Rel) : QString();
            // A preconnect names a server to open a connection to, not something to fetch.
            if (rel.contains(u"preconnect"_s, Qt::CaseInsensitive))
                return;
            const QString hreflang =
                element == HtmlElement::Link ? attributeText(tag, HtmlAttribute::Hreflang) : QString();
            // A canonical link and a language alternate name pages of the site, which the crawl reads.
            const bool namesPage =
                element == HtmlElement::Link && linkRelation(rel.toUtf8(), hreflang.toUtf8()).namesPage();
            const LinkKind kind = namesPage ? LinkKind::Anchor : row.kind;
            // The bits of one href share a quint8, so the values of LinkKind must stay below 8.
            const quint8 kindBit = quint8(1u << int(kind));
            // The reference is good until the next slotOf, which may move the table. Adding to
            // page.links does not affect it.
            quint32& slot = m_seen.slotOf(m_page.hrefBytes(link), m_page);
            // Only the same href with the same kind is a repeat: read once as Anchor and once as
            // Resource, it is listed twice. A repeated <a> leaves with m_anchor at -1, so its text
            // is not gathered and the first link keeps its own.
            if (slot != 0 && (m_seen.kinds(slot) & kindBit)) {
                if (link.hrefInPool) // taken back: nothing else was added to the pool since
                    m_page.pool.truncate(link.hrefAt);
                return;
            }
            link.kind = kind;
            link.element = element;
            // The text has to be set before the link is copied into page.links. An <a> has none
            // yet and gets it from closeAnchor.
            if (element == HtmlElement::Img || element == HtmlElement::Area)
                keepText(collapseBlanks(attributeText(tag, HtmlAttribute::Alt), MaxLinkText), link);
            else if (element == HtmlElement::Link)
                keepText(linkElementText(collapseBlanks(rel, MaxLinkText), collapseBlanks(hreflang, MaxLinkText)),
                         link);
            link.embedded = element == HtmlElement::Img;
            link.embedded = link.embedded || (element == HtmlElement::Link && isStyleSheet(rel));
            m_page.links.push_back(link);
            if (element == HtmlElement::A || element == HtmlElement::Area)
                ++m_page.shape.anchors;
            // The table keeps the number of the first link with this href, counted from 1 because
            // 0 marks a free slot. A later kind only adds its bit.
            if (slot == 0)
                m_seen.insert(slot, quint32(m_page.links.size()));
            m_seen.kinds(slot) |= kindBit;
            if (element == HtmlElement::A)
                m_anchor = qsizetype(m_page.links.size()) - 1;
            return;
        }
    }

    // A form's action, which the crawl does not request (sending a form is not reading a page) but
    // looks at: on a secure page, a form sent over plain http gives its answers away.
    void readFormAction(const HtmlTag& tag)
    {
        // Repeats are not filtered out: two forms with the same action take two of the 64 places.
        const HtmlAttributeSpan* span = attribute(tag, HtmlAttribute::Action);
        if (!span || m_page.formActions.size() >= size_t(MaxFormActions))
            return;
        PageLink link;
        // An over-long action is dropped, where readLink would keep it as a link. keepHref put
        // nothing in the pool for it, so there is nothing to take back.
        if (!keepHref(*span, link) || isTooLong(link))
            return;
        link.kind = LinkKind::Resource;
        link.element = HtmlElement::Form;
        m_page.formActions.push_back(link);
    }

    // A template's content is not part of the page, so its ids are not recorded.
    void recordAnchors(const HtmlTag& tag)
    {
        const auto add = [this, &tag](HtmlAttribute name) {
            if (!tag.has(name) || tag[name].valueEnd == tag[name].valueBegin)
                return;
            // The flag is set only when one more anchor turns up than fits, so a page with exactly
            // MaxPageAnchors is not marked as cut.
            if (m_page.anchors.size() >= size_t(MaxPageAnchors)) {
                m_page.anchorsCut = true;
                return;
            }
            m_page.anchors.push_back(anchorHash(decoded(tag[name].valueBegin, tag[name].valueEnd, true)));
        };
        add(HtmlAttribute::Id);
        // An <a> whose id and name are equal adds the same hash twice.
        if (tag.element == HtmlElement::A && !tag.inForeign)
            add(HtmlAttribute::Name);
    }

    // Spans are added by purpose and not by position, so those of one tag need not be in page
    // order. Unlike links, they are also recorded inside templates and in frame set documents.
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
            add(tag[HtmlAttribute::Style].writtenBegin(), tag[HtmlAttribute::Style].writtenEnd(),
                SpanUse::StyleAttribute);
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
        // content is a charset declaration only beside http-equiv="content-type"; in other <meta>
        // tags it is left alone.
        if (tag.has(HtmlAttribute::Content) && tag[HtmlAttribute::Content].hasValue &&
            attributeText(tag, HtmlAttribute::HttpEquiv).compare(u"content-type"_s, Qt::CaseInsensitive) == 0)
            add(tag[HtmlAttribute::Content].writtenBegin(), tag[HtmlAttribute::Content].writtenEnd(),
                SpanUse::ContentType);
    }

    // Where the link's value is: a span of the page when it needs no decoding and has no blank or
    // other than ASCII at its ends, or is too long (MaxLinkLength) to be decoded, else decoded and
    // trimmed into the pool. False when it is empty.
    bool keepHref(const HtmlAttributeSpan& span, PageLink& link)
    {
        // Blanks are first taken off by moving the ends, so a plain value costs no copy: for the
        // 4-byte value " /a " at byte 100, the link gets hrefAt 101 and hrefSize 2.
        qsizetype begin = span.valueBegin;
        qsizetype end = span.valueEnd;
        while (begin < end && isHtmlSpace(m_data[begin]))
            ++begin;
        while (end > begin && isHtmlSpace(m_data[end - 1]))
            --end;
        if (begin == end)
            return false;
        // The length is tested first so that an over-long value is never decoded. trimmed() below
        // may take a '\v' or a character outside ASCII for a blank where isHtmlSpace does not, so
        // a value with either at its ends goes the longer way to be trimmed alike.
        if (end - begin > MaxLinkLength ||
            (!needsHtmlDecoding(m_data + begin, m_data + end) && uchar(m_data[begin]) < 0x80 &&
             uchar(m_data[end - 1]) < 0x80 && m_data[begin] != '\v' && m_data[end - 1] != '\v')) {
            link.hrefAt = quint32(begin);
            link.hrefSize = quint32(end - begin);
            return true;
        }
        // The value /a?x=1&amp;y=2 becomes the 10 bytes /a?x=1&y=2 in the pool. One that is only
        // blanks once decoded adds nothing, so a false result leaves the pool as it was.
        const QByteArray value = QString::fromUtf8(decoded(begin, end, true)).trimmed().toUtf8();
        link.hrefInPool = true;
        link.hrefAt = quint32(m_page.pool.size());
        link.hrefSize = quint32(value.size());
        m_page.pool += value;
        return !value.isEmpty();
    }

    void keepText(const QString& text, PageLink& link)
    {
        const QByteArray utf8 = text.toUtf8();
        // The position is the pool's size before the append. Empty text gets size 0, which reads
        // back as an empty view.
        link.textAt = quint32(m_page.pool.size());
        link.textSize = quint32(utf8.size());
        m_page.pool += utf8;
    }

    // Runs at the next <a>, at </a> and at the end of the page. With no <a> open it does nothing,
    // so an extra call does no harm.
    void closeAnchor()
    {
        if (m_anchor < 0)
            return;
        keepText(collapseBlanks(QString::fromUtf8(m_anchorText), MaxLinkText), m_page.links[size_t(m_anchor)]);
        m_anchor = -1;
        m_anchorText.clear();
    }

    // Once the count has passed MaxPageText nothing more is gathered, which keeps m_text small on
    // a huge page.
    bool showsText() const
    {
        return m_what.text && m_noscriptDepth == 0 && m_templateDepth == 0 && !m_framesetDocument &&
               m_textCharacters <= MaxPageText;
    }

    // Appends text to the page's text with runs of blanks made one space.
    void addVisible(QByteArrayView bytes)
    {
        for (const char c : bytes) {
            if (isHtmlSpace(c)) {
                // The last byte of m_text is looked at, so runs of blanks are joined across calls
                // too, and the text never starts with one.
                if (!m_text.isEmpty() && m_text.back() != ' ') {
                    m_text += ' ';
                    ++m_textCharacters;
                }
                continue;
            }
            m_text += c;
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: the two
            // bytes C3 A9 add 1.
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
    LinkSet m_seen;
    HtmlElement m_rawOwner = HtmlElement::Other;
    qsizetype m_anchor = -1; // the link of the <a> whose text is being gathered
    QByteArray m_anchorText;
    QByteArray m_text;
    qsizetype m_textCharacters = 0;
    // Goes false at the first body content and is never set again.
    bool m_framesetOk = true;
    // Stays set once a <frameset> is accepted: from then on text is not shown, and readLink drops
    // links that are not from a <frame>.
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

HtmlPage parseHtmlPage(const QByteArray& body, const QByteArray& charset, const QByteArray& productToken, bool withText)
{
    // Link positions refer to the converted UTF-8 bytes, not to body. page.source shares those
    // bytes, so they outlast the temporary passed here.
    return readHtmlPage(htmlAsUtf8(body, charset), productToken, {withText, false});
}

bool isStyleSheet(const QString& rel)
{
    // Whole words are compared: "alternate StyleSheet" names a style sheet, "stylesheets" does
    // not.
    return rel.split(u' ', Qt::SkipEmptyParts).contains(u"stylesheet"_s, Qt::CaseInsensitive);
}
