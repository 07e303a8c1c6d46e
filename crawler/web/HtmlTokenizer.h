#pragma once

#include "web/HtmlNames.h"

#include <QByteArrayView>

// The HTML tokenizer's decisions about where tags, attributes, comments and raw text begin and end,
// made in one pass over the bytes without copying them: a token is a span of the input, and a tag
// carries the spans of the attributes the reader acts on (the first of each name, as in HTML). The
// contents of script, style, xmp, iframe, noembed and noframes are raw text, those of title and
// textarea text without tags, and everything after <plaintext> text; inside <svg> and <math> none of
// these switch. Comments, bogus comments, DOCTYPEs and processing instructions are skipped. A tag that
// the page ends inside is dropped, as the tokenizer drops it. Nothing is allocated per token.

struct HtmlAttributeSpan
{
    qsizetype nameBegin = 0;
    qsizetype valueBegin = 0; // the value, quotes excluded
    qsizetype valueEnd = 0;
    char quote = 0; // '"', '\'' or 0 when unquoted
    bool hasValue = false;

    // The value as written with its quotes, or the name alone when there is no value.
    qsizetype writtenBegin() const { return hasValue ? valueBegin - (quote ? 1 : 0) : nameBegin; }
    qsizetype writtenEnd() const { return valueEnd + (quote ? 1 : 0); }
};

struct HtmlTag
{
    HtmlElement element = HtmlElement::Other;
    quint8 traits = 0;
    bool isEnd = false;
    bool selfClosing = false;
    bool inForeign = false; // inside <svg> or <math>
    qsizetype begin = 0;    // at "<"
    qsizetype end = 0;      // past ">"
    quint32 present = 0;    // a bit per HtmlAttribute the tag has
    HtmlAttributeSpan attributes[HtmlAttributeCount];

    bool has(HtmlAttribute name) const { return present & (1u << int(name)); }
    const HtmlAttributeSpan& operator[](HtmlAttribute name) const { return attributes[int(name)]; }
};

class HtmlTokenizer
{
public:
    enum class Token : quint8
    {
        End,
        Text,    // character data, references not decoded
        RawText, // the contents of the element whose start tag came before: script, style, title, ...
        StartTag,
        EndTag,
    };

    explicit HtmlTokenizer(QByteArrayView html) : m_data(html.data()), m_size(html.size()) {}

    Token next();

    const HtmlTag& tag() const { return m_tag; }
    const char* data() const { return m_data; }
    qsizetype textBegin() const { return m_textBegin; }
    qsizetype textEnd() const { return m_textEnd; }

private:
    enum class Content : quint8
    {
        Data,
        RawText,
        ScriptData,
        PlainText
    };

    Token readData();
    Token readRawText();
    // Reads the tag at m_pos == "<"; false when the page ends inside it.
    bool readTag(bool isEnd);
    // Past the comment, DOCTYPE or other markup declaration at "<!"; -1 when it runs to the end.
    qsizetype skipDeclaration(qsizetype at) const;
    qsizetype skipPast(qsizetype from, char c) const;
    // Whether "<" + closing + name and a character that ends a tag name stand at at, in any case.
    bool tagNameAt(qsizetype at, bool closing, const char* name, qsizetype length) const;
    qsizetype rawTextEnd(qsizetype from) const;
    qsizetype scriptEnd(qsizetype from) const;
    void afterStartTag();

    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    Content m_content = Content::Data;
    const char* m_rawName = nullptr; // the element whose end tag closes the raw text
    qsizetype m_rawNameLength = 0;
    int m_foreignDepth = 0;
    HtmlTag m_tag;
    qsizetype m_textBegin = 0;
    qsizetype m_textEnd = 0;
};
