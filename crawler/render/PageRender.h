#pragma once

#include "browser/DevToolsConnection.h"
#include "render/RenderTypes.h"

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>

// A tab kept for the next page, with its browser context and the session that drives it.
struct RenderTab
{
    QString contextId;
    QString targetId;
    QString sessionId;
};

// One page rendered in the browser, from its tab to its document: a tab opened blank, in a browser
// context that no page rendered at the same time shares, and attached, or the tab of a page before.
// Every request of the page and of its frames and workers is paused for the crawl's rule; then the
// page is loaded. Once it has loaded and no request has started or ended for a quiet while, its
// document is taken. A page is ended without one when it outlasts its time limit, makes too many
// requests, navigates its tab away, opens a window, starts a download, asks for a permission or
// crashes.
class PageRender
{
public:
    using Clock = std::chrono::steady_clock;
    using Send = std::function<void(const QString& method, const QJsonObject& params, const QString& sessionId,
                                    DevToolsConnection::Reply reply)>;

    PageRender(quint32 ticket, const QByteArray& url, const RenderSettings& settings, const BrowserRequestRule& rule,
               Send send, Clock::time_point now);

    // Loads the page in tab, a tab a page before was rendered in well, or, when it is empty, in a tab of
    // its own in a browser context of its own.
    void begin(const RenderTab& tab = {});
    // An event of one of the page's sessions.
    void onEvent(const QString& sessionId, const QString& method, const QJsonObject& params, Clock::time_point now);
    // Keeps the time limit and sees whether the page has gone quiet.
    void advance(Clock::time_point now);
    // How long until advance has something to do.
    int msUntilDue(Clock::time_point now) const;
    // Ends the page without a document, for why; its tab is closed.
    void fail(const QString& why);

    bool isDone() const { return m_done; }
    RenderResult takeResult(Clock::time_point now);
    quint32 ticket() const { return m_ticket; }
    // The tab the page was rendered in, for the next page, once it is done; empty when the page failed
    // and its context went with it.
    RenderTab tab() const;
    QString targetId() const { return m_targetId; }
    bool ownsSession(const QString& sessionId) const { return m_sessions.contains(sessionId); }

private:
    void openTab();
    void attached(const QString& sessionId);
    void navigate();
    // Readies a session of the page's (its own, a frame's or a worker's): requests paused, frames and
    // workers attached on start.
    void prepareSession(const QString& sessionId, bool isPage);
    void onRequestPaused(const QString& sessionId, const QJsonObject& params);
    void takeDocument();
    void finish(const QByteArray& html);
    void closeTab();
    bool isQuiet(Clock::time_point now) const;

    quint32 m_ticket;
    QByteArray m_url;
    const RenderSettings& m_settings;
    const BrowserRequestRule& m_rule;
    Send m_send;
    Clock::time_point m_started;
    Clock::time_point m_lastActivity;
    QString m_contextId;
    QString m_targetId;
    QString m_pageSession;
    QSet<QString> m_sessions;
    QSet<QString> m_inFlight; // the network ids of requests under way
    bool m_loaded = false;
    bool m_documentSeen = false; // the page's own request has gone
    bool m_taking = false;       // the document is being taken
    bool m_done = false;
    int m_requests = 0;
    RenderResult m_result;
};
