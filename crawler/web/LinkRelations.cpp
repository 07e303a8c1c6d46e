#include "LinkRelations.h"

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView LanguageMark = "\" hreflang=\"";

// Whether the space-separated list of rel values holds word, in any case.
bool hasToken(QByteArrayView list, QByteArrayView word)
{
    qsizetype at = 0;
    while (at < list.size()) {
        while (at < list.size() && (list[at] == ' ' || list[at] == '\t' || list[at] == '\n'))
            ++at;
        qsizetype end = at;
        while (end < list.size() && list[end] != ' ' && list[end] != '\t' && list[end] != '\n')
            ++end;
        if (end > at && list.sliced(at, end - at).compare(word, Qt::CaseInsensitive) == 0)
            return true;
        at = end;
    }
    return false;
}

bool startsWith(QByteArrayView url, QByteArrayView scheme)
{
    return url.size() > scheme.size() && url.first(scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0;
}

// What a <link> loads by its rel: a style sheet or a script to run is active; an icon is an image.
MixedContent mixedContentOfLink(QByteArrayView rel)
{
    for (const QByteArrayView active : {"stylesheet", "preload", "modulepreload", "manifest"}) {
        if (hasToken(rel, active))
            return MixedContent::Active;
    }
    if (hasToken(rel, "icon") || hasToken(rel, "apple-touch-icon"))
        return MixedContent::Passive;
    return MixedContent::None; // canonical, alternate, next and the like name pages, they load nothing
}

} // namespace

QString linkElementText(const QString& rel, const QString& hreflang)
{
    return hreflang.isEmpty() ? rel : rel + QString::fromLatin1(LanguageMark) + hreflang;
}

LinkRelation linkRelation(QByteArrayView rel, QByteArrayView hreflang)
{
    return {hasToken(rel, "canonical"), hasToken(rel, "alternate"), hreflang.toByteArray()};
}

LinkRelation linkRelationOf(HtmlElement element, QByteArrayView text)
{
    if (element != HtmlElement::Link)
        return {};
    const qsizetype mark = text.indexOf(LanguageMark);
    return mark < 0 ? linkRelation(text, {}) : linkRelation(text.first(mark), text.sliced(mark + LanguageMark.size()));
}

MixedContent mixedContentOf(QByteArrayView pageUrl, QByteArrayView targetUrl, HtmlElement element,
                            QByteArrayView linkText)
{
    if (!startsWith(pageUrl, "https:") || !startsWith(targetUrl, "http:"))
        return MixedContent::None;
    switch (element) {
    case HtmlElement::Img:
    case HtmlElement::Audio:
    case HtmlElement::Video:
    case HtmlElement::Source: // of a <picture>, <audio> or <video>
        return MixedContent::Passive;
    case HtmlElement::Script:
    case HtmlElement::Iframe:
    case HtmlElement::Frame:
    case HtmlElement::Embed:
    case HtmlElement::Object:
    case HtmlElement::Form:
        return MixedContent::Active;
    case HtmlElement::Link: {
        const qsizetype mark = linkText.indexOf(LanguageMark);
        return mixedContentOfLink(mark < 0 ? linkText : linkText.first(mark));
    }
    default:
        return MixedContent::None; // a link the reader follows, not something the page loads
    }
}

QString mixedContentName(MixedContent mixed)
{
    switch (mixed) {
    case MixedContent::Passive:
        return u"passive"_s;
    case MixedContent::Active:
        return u"active"_s;
    case MixedContent::None:
        break;
    }
    return {};
}
