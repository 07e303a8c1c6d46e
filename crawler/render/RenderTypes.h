#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// What the crawl says of a request the browser makes while it renders a page: whether it may go, and
// the headers the crawl's access grants its URL (credentials, cookies), sent with it.
struct BrowserRequestVerdict
{
    bool allowed = false;
    QList<QPair<QByteArray, QByteArray>> headers;
};
// url as the browser asks for it; resourceType as the protocol names it ("Document", "Script", ...).
using BrowserRequestRule = std::function<BrowserRequestVerdict(const QByteArray& url, const QString& resourceType)>;

// How one page's rendering went: its document as the browser holds it once its scripts have run, or
// why there is none ("it never went quiet within 15 s", ...).
struct RenderResult
{
    quint32 ticket = 0;
    QByteArray url;
    bool rendered = false;
    QByteArray html; // UTF-8
    QString failure;
    int requests = 0; // the browser's requests for the page and what it loaded
    qint64 ms = 0;    // from the start of its rendering to its end
};

// Bounds and settings of the rendering.
struct RenderSettings
{
    QString program; // the browser
    int pagesAtOnce = 2;
    int timeLimitMs = 15'000; // for one page, from its start to its document taken
    int quietMs = 500;        // no request started or ended this long after the load: the page is done
    int maxRequests = 300;    // of one page, what it loads included
    qint64 maxMemoryBytes = qint64(1536) * 1024 * 1024; // of the browser's processes together
    int maxScriptHeapMb = 512;                          // of one page's scripts
    qsizetype maxDocumentBytes = 32 * 1024 * 1024;
    QByteArray userAgent;
};
