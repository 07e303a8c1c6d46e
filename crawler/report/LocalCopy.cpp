/*
 * Builds a copy's path from its parts: a stem from the URL, the URL's number, an extension for the
 * copy's type, and the folder in front. The number stands after the last hyphen, so two ids never
 * give the same name even when their stems match.
 */
#include "LocalCopy.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MaxStemLength = 40;

QString extensionOf(CopyType type)
{
    switch (type) {
    case CopyType::None:
        break;
    case CopyType::Page:
        return u"htm"_s;
    case CopyType::StyleSheet:
        return u"css"_s;
    case CopyType::Png:
        return u"png"_s;
    case CopyType::Jpeg:
        return u"jpg"_s;
    case CopyType::Gif:
        return u"gif"_s;
    case CopyType::Svg:
        return u"svg"_s;
    case CopyType::Webp:
        return u"webp"_s;
    case CopyType::Icon:
        return u"ico"_s;
    case CopyType::Bmp:
        return u"bmp"_s;
    case CopyType::Avif:
        return u"avif"_s;
    }
    return u"bin"_s;
}

// The last step of the URL's path without its extension, kept to safe characters.
QString stemOf(const QByteArray& url)
{
    const QString path = QUrl::fromEncoded(url).path(QUrl::FullyDecoded);
    QString step = path.mid(path.lastIndexOf(u'/') + 1);
    // A dot at the very start does not begin an extension, so ".profile" gives "profile" and not
    // an empty stem.
    if (const qsizetype dot = step.lastIndexOf(u'.'); dot > 0)
        step.truncate(dot);
    QString stem;
    for (const QChar c : step.toLower()) {
        if (stem.size() >= MaxStemLength)
            break;
        // A run of other characters becomes one hyphen, and none at the start: "Photo 1 (Large)"
        // gives "photo-1-large-", whose last hyphen is trimmed below.
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')
            stem += c;
        else if (!stem.isEmpty() && !stem.endsWith(u'-'))
            stem += u'-';
    }
    while (stem.endsWith(u'-'))
        stem.chop(1);
    // The stem is empty when the path ends in "/" or its last step has no usable character.
    return stem.isEmpty() ? u"index"_s : stem;
}

} // namespace

QString copiesFolderName()
{
    return u"site"_s;
}

QString localCopyName(quint32 id, const QByteArray& url, CopyType type)
{
    return stemOf(url) + u'-' + QString::number(id) + u'.' + extensionOf(type);
}

QString localCopyPath(quint32 id, const QByteArray& url, CopyType type)
{
    return copiesFolderName() + u'/' + localCopyName(id, url, type);
}
