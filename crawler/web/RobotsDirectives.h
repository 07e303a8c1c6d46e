#pragma once

#include <QByteArray>
#include <QString>

// What a page's robots meta tag or X-Robots-Tag header asks of a crawler.
struct RobotsDirectives
{
    bool noindex = false;  // leave the page out of the table of contents
    bool nofollow = false; // neither follow nor check the page's links

    void merge(const RobotsDirectives& other)
    {
        noindex = noindex || other.noindex;
        nofollow = nofollow || other.nofollow;
    }
};

// The directives of a meta robots content ("noindex, nofollow", "none"); case is ignored.
RobotsDirectives parseRobotsContent(QStringView content);

// The directives of one X-Robots-Tag header value. A value that starts with a user agent name and a
// colon ("otherbot: noindex") applies only when that name is the crawler's product token.
RobotsDirectives parseRobotsHeader(const QByteArray& value, const QByteArray& productToken);
