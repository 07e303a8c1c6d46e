/*
 * Cuts an HTML page into text, raw text, start tags and end tags, which next hands out one at a
 * time as positions in the page. After a start tag, afterStartTag sets the content state, and this
 * decides whether the following call reads markup or the raw content of an element such as
 * <script>, up to its end tag. m_foreignDepth counts open <svg> and <math> elements, inside which
 * no element has raw content. Comments and declarations are skipped, and a tag cut off by the end
 * of the page ends the reading. m_tag is reused, so a tag must be dealt with before the next call.
 */
#include "HtmlTokenizer.h"

#include "web/AsciiBytes.h"

#include <cstring>

namespace {

// "imagesrcset" and "crossorigin" have 11 letters. The name buffer in readTag is sized from this,
// and longer attribute names are not looked up, so it must grow with any longer name added to the
// lookup.
constexpr qsizetype LongestKnownName = 11;

bool endsTagName(char c)
{
    return isHtmlSpace(c) || c == '/' || c == '>';
}

bool endsAttributeName(char c)
{
    return isHtmlSpace(c) || c == '/' || c == '>' || c == '=';
}

} // namespace

HtmlTokenizer::Token HtmlTokenizer::next()
{
    return m_content == Content::Data ? readData() : readRawText();
}

HtmlTokenizer::Token HtmlTokenizer::readData()
{
    const char* s = m_data;
    while (m_pos < m_size) {
        // The next "<" that starts markup; any other "<" is text.
        qsizetype at = m_pos;
        bool isEnd = false;
        bool isTag = false;
        while (true) {
            const void* lt = std::memchr(s + at, '<', size_t(m_size - at));
            if (!lt) {
                at = m_size;
                break;
            }
            // In "a < b" the "<" is followed by a blank and stays text. A "<" that is the last
            // byte of the page is text as well.
            at = static_cast<const char*>(lt) - s;
            if (at + 1 >= m_size) {
                at = m_size;
                break;
            }
            const char c = s[at + 1];
            if (isAsciiAlpha(c)) {
                isTag = true;
                break;
            }
            if (c == '/' && at + 2 < m_size) {
                // "</" before anything but a letter is no end tag, but still markup: the loop ends
                // with isTag false and the code below skips it.
                isTag = isEnd = isAsciiAlpha(s[at + 2]);
                break;
            }
            if (c == '!' || c == '?')
                break;
            ++at;
        }
        // Text before the markup is returned first, with m_pos left at the "<" so that the next
        // call starts there. Empty text is never returned.
        if (at > m_pos) {
            m_textBegin = m_pos;
            m_textEnd = at;
            m_pos = at;
            return Token::Text;
        }
        if (isTag) {
            // The page ended inside the tag. The rest is dropped, and moving m_pos to the end
            // makes later calls return End too.
            if (!readTag(isEnd)) {
                m_pos = m_size;
                return Token::End;
            }
            if (isEnd) {
                if ((m_tag.element == HtmlElement::Svg || m_tag.element == HtmlElement::Math) && m_foreignDepth > 0)
                    --m_foreignDepth;
                return Token::EndTag;
            }
            afterStartTag();
            return Token::StartTag;
        }
        // Reading s[at + 2] stays in range: the search stops at "</" only when a third byte
        // exists.
        if (s[at + 1] == '/' && s[at + 2] == '>') { // "</>" is dropped
            m_pos = at + 3;
            continue;
        }
        const qsizetype past = skipDeclaration(at);
        m_pos = past < 0 ? m_size : past;
    }
    return Token::End;
}

// Returns the content of the element just opened, leaving m_pos at its end tag. The state goes
// back to Data first, so that end tag is read as markup. An empty element gives no RawText token,
// and <plaintext> has no end tag and takes the rest of the page.
HtmlTokenizer::Token HtmlTokenizer::readRawText()
{
    qsizetype end = m_size;
    if (m_content == Content::RawText)
        end = rawTextEnd(m_pos);
    else if (m_content == Content::ScriptData)
        end = scriptEnd(m_pos);
    m_content = Content::Data;
    if (end == m_pos)
        return readData();
    m_textBegin = m_pos;
    m_textEnd = end;
    m_pos = end;
    return Token::RawText;
}

// Reads the tag at m_pos into m_tag and moves past its ">". False means the page ended first;
// m_pos is then unchanged and m_tag is only partly filled.
bool HtmlTokenizer::readTag(bool isEnd)
{
    const char* s = m_data;
    const qsizetype n = m_size;
    qsizetype p = m_pos + (isEnd ? 2 : 1);
    const qsizetype nameBegin = p;
    while (p < n && !endsTagName(s[p]))
        ++p;
    if (p >= n)
        return false;
    char name[LongestKnownName + 1];
    ElementName known;
    // A longer name cannot be a known one and would not fit the buffer, so the element stays
    // Other.
    if (p - nameBegin <= qsizetype(sizeof name)) {
        for (qsizetype i = nameBegin; i < p; ++i)
            name[i - nameBegin] = asciiLower(s[i]);
        known = lookupElement(name, p - nameBegin);
    }
    m_tag.element = known.element;
    m_tag.traits = known.traits;
    m_tag.isEnd = isEnd;
    m_tag.selfClosing = false;
    // This is the state before the tag takes effect: an outermost <svg> is not itself in foreign
    // content, while its </svg> is. afterStartTag corrects it for a tag that returns to HTML.
    m_tag.inForeign = m_foreignDepth > 0;
    m_tag.begin = m_pos;
    // Old spans stay in attributes; only those whose bit is set in present belong to this tag.
    m_tag.present = 0;
    while (true) {
        while (p < n && isHtmlSpace(s[p]))
            ++p;
        if (p >= n)
            return false;
        if (s[p] == '>') {
            ++p;
            break;
        }
        if (s[p] == '/') {
            ++p;
            if (p < n && s[p] == '>') {
                m_tag.selfClosing = true;
                ++p;
                break;
            }
            // A "/" that is not right before ">" is skipped like a blank.
            continue;
        }
        HtmlAttributeSpan span;
        span.nameBegin = p++; // a first "=" belongs to the name
        while (p < n && !endsAttributeName(s[p]))
            ++p;
        const qsizetype nameEnd = p;
        while (p < n && isHtmlSpace(s[p]))
            ++p;
        if (p >= n)
            return false;
        // An attribute without a value gets an empty range at the end of its name, with hasValue
        // false. The same goes for <a href=>, where the ">" ends the tag.
        span.valueBegin = span.valueEnd = nameEnd;
        if (s[p] == '=') {
            ++p;
            while (p < n && isHtmlSpace(s[p]))
                ++p;
            if (p >= n)
                return false;
            const char c = s[p];
            if (c == '"' || c == '\'') {
                // Only the same quote ends the value, so it may hold ">" and the other quote.
                const void* close = std::memchr(s + p + 1, c, size_t(n - p - 1));
                if (!close)
                    return false;
                span.quote = c;
                span.valueBegin = p + 1;
                span.valueEnd = static_cast<const char*>(close) - s;
                span.hasValue = true;
                p = span.valueEnd + 1;
            } else if (c != '>') {
                span.valueBegin = p;
                // A "/" belongs to an unquoted value: <a href=/b/> gives "/b/" and is not
                // self-closing.
                while (p < n && !isHtmlSpace(s[p]) && s[p] != '>')
                    ++p;
                if (p >= n)
                    return false;
                span.valueEnd = p;
                span.hasValue = true;
            }
        }
        // The attributes of an end tag are read only to find where the tag ends.
        if (isEnd || nameEnd - span.nameBegin > LongestKnownName)
            continue;
        for (qsizetype i = span.nameBegin; i < nameEnd; ++i)
            name[i - span.nameBegin] = asciiLower(s[i]);
        const int id = lookupAttribute(name, nameEnd - span.nameBegin);
        // The first of two equal attributes wins: <a href=x href=y> keeps x. Each id is a bit of a
        // 32-bit mask, which has room for the 21 ids there are.
        if (id >= 0 && !(m_tag.present & (1u << id))) {
            m_tag.present |= 1u << id;
            m_tag.attributes[id] = span;
        }
    }
    m_tag.end = p;
    m_pos = p;
    return true;
}

void HtmlTokenizer::afterStartTag()
{
    const HtmlElement element = m_tag.element;
    if (element == HtmlElement::Svg || element == HtmlElement::Math) {
        // A self-closing <svg/> has no content, so no end tag will come to lower the depth again.
        if (!m_tag.selfClosing)
            ++m_foreignDepth;
        return;
    }
    if (m_foreignDepth > 0) {
        // Inside <svg> and <math>, <title>, <style> and <script> hold ordinary markup, so the
        // content state stays Data.
        if (!(m_tag.traits & LeavesForeign))
            return;
        // Such a tag closes all open <svg> and <math> at once, however deep, and is then handled
        // as HTML.
        m_foreignDepth = 0;
        m_tag.inForeign = false;
    }
    switch (element) {
    case HtmlElement::Image: // the tree builder reads <image> as <img>
        m_tag.element = HtmlElement::Img;
        return;
    case HtmlElement::Script:
        m_content = Content::ScriptData;
        return;
    case HtmlElement::Plaintext:
        m_content = Content::PlainText;
        return;
    case HtmlElement::Style:
        // The names must be in lower case, because tagNameAt lowers only the page's bytes.
        m_rawName = "style";
        break;
    case HtmlElement::Xmp:
        m_rawName = "xmp";
        break;
    case HtmlElement::Iframe:
        m_rawName = "iframe";
        break;
    case HtmlElement::Noembed:
        m_rawName = "noembed";
        break;
    case HtmlElement::Noframes:
        m_rawName = "noframes";
        break;
    case HtmlElement::Title:
        m_rawName = "title";
        break;
    case HtmlElement::Textarea:
        m_rawName = "textarea";
        break;
    default:
        return;
    }
    m_rawNameLength = qsizetype(std::strlen(m_rawName));
    m_content = Content::RawText;
}

qsizetype HtmlTokenizer::skipPast(qsizetype from, char c) const
{
    // A start past the end would make the length negative, which as size_t is huge.
    if (from >= m_size)
        return -1;
    const void* found = std::memchr(m_data + from, c, size_t(m_size - from));
    return found ? static_cast<const char*>(found) - m_data + 1 : -1;
}

// Returns the position after the comment or declaration at at, or -1 when it is not closed, in
// which case readData drops the rest of the page.
qsizetype HtmlTokenizer::skipDeclaration(qsizetype at) const
{
    const char* s = m_data;
    if (s[at + 1] == '!' && at + 3 < m_size && s[at + 2] == '-' && s[at + 3] == '-') {
        qsizetype p = at + 4;
        if (p < m_size && s[p] == '>') // "<!-->"
            return p + 1;
        if (p + 1 < m_size && s[p] == '-' && s[p + 1] == '>') // "<!--->"
            return p + 2;
        while (p + 2 < m_size) {
            const void* dash = std::memchr(s + p, '-', size_t(m_size - p));
            if (!dash)
                return -1;
            p = static_cast<const char*>(dash) - s;
            if (p + 2 >= m_size)
                return -1;
            if (s[p + 1] == '-') {
                if (s[p + 2] == '>')
                    return p + 3;
                if (s[p + 2] == '!' && p + 3 < m_size && s[p + 3] == '>')
                    return p + 4;
            }
            // One dash at a time, so that "--->" is also seen to end the comment, at its second
            // dash.
            ++p;
        }
        return -1;
    }
    // "<![CDATA[" is 9 bytes long. Outside <svg> and <math> it falls through to the last line and
    // ends at the first ">".
    if (m_foreignDepth > 0 && s[at + 1] == '!' && at + 9 <= m_size && std::memcmp(s + at + 2, "[CDATA[", 7) == 0) {
        for (qsizetype p = at + 9; p + 2 < m_size; ++p) {
            if (s[p] == ']' && s[p + 1] == ']' && s[p + 2] == '>')
                return p + 3;
        }
        return -1;
    }
    return skipPast(at + 2, '>'); // DOCTYPE, bogus comment, processing instruction
}

bool HtmlTokenizer::tagNameAt(qsizetype at, bool closing, const char* name, qsizetype length) const
{
    const qsizetype nameAt = at + (closing ? 2 : 1);
    // The byte after the name must exist too, since it decides the match: "</style>" ends a style
    // element, "</styles>" does not, nor does "</style" at the very end of the page.
    if (nameAt + length >= m_size || m_data[at] != '<' || (closing && m_data[at + 1] != '/'))
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        if (asciiLower(m_data[nameAt + i]) != name[i])
            return false;
    }
    return endsTagName(m_data[nameAt + length]);
}

// Gives the position of the "<" of the matching end tag. Other tags on the way are content, and
// without an end tag the content runs to the end of the page.
qsizetype HtmlTokenizer::rawTextEnd(qsizetype from) const
{
    for (qsizetype p = from; p < m_size; ++p) {
        const void* lt = std::memchr(m_data + p, '<', size_t(m_size - p));
        if (!lt)
            break;
        p = static_cast<const char*>(lt) - m_data;
        if (tagNameAt(p, true, m_rawName, m_rawNameLength))
            return p;
    }
    return m_size;
}

// Script data, with the states for "<!--" in a script: inside it, "<script" starts a nested script
// whose "</script>" does not end the element, and "-->" goes back to plain script data.
qsizetype HtmlTokenizer::scriptEnd(qsizetype from) const
{
    enum class State
    {
        Plain,
        Escaped,
        DoubleEscaped
    } state = State::Plain;
    const char* s = m_data;
    qsizetype p = from;
    // For <!--<script>a</script>-->b</script> the first "</script>", at byte 13, only ends the
    // nested script; "-->" then returns to Plain, and the result is 26, the position of the last
    // "</script>".
    while (p < m_size) {
        if (state == State::Plain) {
            const void* lt = std::memchr(s + p, '<', size_t(m_size - p));
            if (!lt)
                return m_size;
            p = static_cast<const char*>(lt) - s;
            if (tagNameAt(p, true, "script", 6))
                return p;
            if (p + 3 < m_size && s[p + 1] == '!' && s[p + 2] == '-' && s[p + 3] == '-') {
                state = State::Escaped;
                p += 2; // at the dashes, which with ">" would end the escape at once
                continue;
            }
            ++p;
            continue;
        }
        while (p < m_size && s[p] != '-' && s[p] != '<')
            ++p;
        if (p >= m_size)
            break;
        if (s[p] == '-') {
            qsizetype q = p + 1;
            while (q < m_size && s[q] == '-')
                ++q;
            // Two or more dashes right before ">" end the escape, so "--->" does as well as "-->".
            if (q - p >= 2 && q < m_size && s[q] == '>') {
                state = State::Plain;
                p = q + 1;
            } else {
                p = q;
            }
            continue;
        }
        if (state == State::Escaped) {
            if (tagNameAt(p, true, "script", 6))
                return p;
            if (tagNameAt(p, false, "script", 6)) {
                state = State::DoubleEscaped;
                // Moves past "<script" (7 bytes), as the 8 below moves past "</script", leaving
                // the byte after the name to be looked at next.
                p += 7;
                continue;
            }
        } else if (tagNameAt(p, true, "script", 6)) {
            state = State::Escaped;
            p += 8;
            continue;
        }
        ++p;
    }
    return m_size;
}
