/*
 * Reads robots directives from a comma-separated list, for a meta tag and a header alike. The
 * header form first settles whether a leading name addresses this crawler, then hands the list to
 * the same parser.
 */
#include "RobotsDirectives.h"

#include <QStringList>

using namespace Qt::StringLiterals;

RobotsDirectives parseRobotsContent(QStringView content)
{
    RobotsDirectives directives;
    // Flags are only ever set, so order and repeats do not matter; unknown words are skipped.
    for (const QStringView item : content.split(u',')) {
        const QString word = item.trimmed().toString().toLower();
        if (word == u"noindex")
            directives.noindex = true;
        else if (word == u"nofollow")
            directives.nofollow = true;
        else if (word == u"none")
            directives.noindex = directives.nofollow = true;
    }
    return directives;
}

RobotsDirectives parseRobotsHeader(const QByteArray& value, const QByteArray& productToken)
{
    const QString text = QString::fromLatin1(value);
    const qsizetype colon = text.indexOf(u':');
    if (colon > 0) {
        const QString name = text.left(colon).trimmed().toLower();
        static const QStringList directivesWithValues = {u"unavailable_after"_s, u"max-snippet"_s,
                                                         u"max-image-preview"_s, u"max-video-preview"_s};
        // A colon may also belong to a directive: in "noindex, max-snippet: 5" the text before it
        // holds a comma, so it is no agent name and the whole value is read.
        if (!directivesWithValues.contains(name) && !name.contains(u',')) {
            if (name.toLatin1() != productToken.toLower())
                return {};
            return parseRobotsContent(QStringView(text).mid(colon + 1));
        }
    }
    return parseRobotsContent(text);
}
