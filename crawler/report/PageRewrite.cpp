// Rewriting a copied page: the spans that the reading of the page recorded (link values, attributes to
// take out, declared character sets, styles) are the only parts changed, so everything else stays byte
// for byte as the site sent it.
#include "report/CopyRewrite.h"

#include "report/Report.h"
#include "report/ReportText.h"
#include "web/CharacterReferences.h"
#include "web/HtmlPage.h"

#include <QFile>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The text of an attribute value as written (quotes included), references decoded.
QString valueText(const QByteArray& utf8, const PageSpan& span)
{
    qsizetype begin = span.begin;
    qsizetype end = span.end;
    if (end > begin && (utf8.at(begin) == '"' || utf8.at(begin) == '\'')) {
        ++begin;
        --end;
    }
    QByteArray value;
    appendHtmlDecoded(value, utf8.constData() + begin, utf8.constData() + qMax(begin, end), true);
    return QString::fromUtf8(value);
}

QByteArray quoted(const QString& value)
{
    return '"' + xmlEscaped(value).toUtf8() + '"';
}

// The new text of span, or nothing to leave it as it stands.
std::optional<QByteArray> replacement(const QByteArray& utf8, const PageSpan& span, const QString& baseHref,
                                      const LinkTarget& target)
{
    const auto styleTarget = [&](const QString& href, const QString&) { return target(href, baseHref); };
    switch (span.use) {
    case SpanUse::Link: {
        const QString value = valueText(utf8, span).trimmed();
        const QString changed = value.isEmpty() ? QString() : target(value, baseHref);
        if (changed.isNull())
            return std::nullopt;
        return quoted(changed);
    }
    case SpanUse::Remove:
        return QByteArray();
    case SpanUse::Charset:
        return quoted(u"utf-8"_s);
    case SpanUse::ContentType:
        return quoted(u"text/html; charset=utf-8"_s);
    case SpanUse::StyleAttribute: {
        const QByteArray style = valueText(utf8, span).trimmed().toUtf8();
        const QByteArray changed = rewriteStyleSheetLinks(style, styleTarget);
        if (changed == style)
            return std::nullopt;
        return quoted(QString::fromUtf8(changed));
    }
    case SpanUse::StyleText: {
        const QByteArray style = utf8.mid(span.begin, span.end - span.begin);
        const QByteArray changed = rewriteStyleSheetLinks(style, styleTarget);
        if (changed == style)
            return std::nullopt;
        return changed;
    }
    case SpanUse::Base:
        break;
    }
    return std::nullopt;
}

} // namespace

QByteArray rewritePageFromSpans(const QByteArray& utf8, std::vector<PageSpan> spans, const LinkTarget& target)
{
    QString baseHref;
    const auto base =
        std::find_if(spans.begin(), spans.end(), [](const PageSpan& s) { return s.use == SpanUse::Base; });
    if (base != spans.end())
        baseHref = valueText(utf8, *base).trimmed();
    std::stable_sort(spans.begin(), spans.end(),
                     [](const PageSpan& a, const PageSpan& b) { return a.begin < b.begin; });
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 8);
    qsizetype at = 0;
    for (const PageSpan& span : spans) {
        if (span.use == SpanUse::Base || qsizetype(span.begin) < at || qsizetype(span.end) > utf8.size())
            continue; // overlaps the one before: attributes never do, but keep the text whole if they did
        const std::optional<QByteArray> changed = replacement(utf8, span, baseHref, target);
        if (!changed)
            continue;
        out.append(utf8.constData() + at, span.begin - at);
        out.append(*changed);
        at = span.end;
    }
    out.append(utf8.constData() + at, utf8.size() - at);
    return out;
}

QByteArray rewritePageLinks(const QByteArray& utf8, const LinkTarget& target)
{
    return rewritePageFromSpans(utf8, readHtmlPage(utf8, {}, {false, true}).copySpans, target);
}

QByteArray rewriteStagedPage(const QByteArray& utf8, const QString& stagedPath, const LinkTarget& target)
{
    QFile stored(pageSpansPath(stagedPath));
    if (stored.open(QIODevice::ReadOnly)) {
        if (std::optional<std::vector<PageSpan>> spans = decodePageSpans(stored.readAll(), utf8.size()))
            return rewritePageFromSpans(utf8, std::move(*spans), target);
    }
    return rewritePageLinks(utf8, target);
}
