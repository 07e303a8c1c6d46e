#pragma once

#include <QtGlobal>

// The element and attribute names the page reader acts on. Names are looked up in lower case; any
// other element is HtmlElement::Other, any other attribute has no id.

enum class HtmlElement : quint8
{
    Other,
    A,
    Area,
    Audio,
    Base,
    Body,
    Embed,
    Form,
    Frame,
    Frameset,
    Head,
    Iframe,
    Image,
    Img,
    Input,
    Link,
    Math,
    Meta,
    Noembed,
    Noframes,
    Noscript,
    Object,
    Plaintext,
    Script,
    Select,
    Source,
    Style,
    Svg,
    Table,
    Td,
    Template,
    Textarea,
    Th,
    Title,
    Video,
    Xmp,
};

// What the reader needs to know of an element beyond its name.
enum ElementTrait : quint8
{
    InlineElement = 1,    // its text runs on into the text around it ("gir<b>affe</b>")
    LeavesForeign = 2,    // inside <svg> or <math>, its start tag returns to HTML
    EndsFramesetStart = 4 // once in the body, a later <frameset> is ignored
};

struct ElementName
{
    HtmlElement element = HtmlElement::Other;
    quint8 traits = 0;
};

// name is in lower case.
ElementName lookupElement(const char* name, qsizetype length);
// The element's name in lower case; empty for Other.
const char* elementName(HtmlElement element);

enum class HtmlAttribute : quint8
{
    Action,
    Alt,
    Background,
    Charset,
    Content,
    Crossorigin,
    Data,
    Href,
    Hreflang,
    HttpEquiv,
    Id,
    Imagesrcset,
    Integrity,
    Name,
    Poster,
    Rel,
    Src,
    Srcset,
    Style,
    Type,
    XlinkHref,
};
constexpr int HtmlAttributeCount = int(HtmlAttribute::XlinkHref) + 1;

// The attribute's id, or -1 for a name the reader does not act on. name is in lower case.
int lookupAttribute(const char* name, qsizetype length);
