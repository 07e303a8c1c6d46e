/*
 * Drives one browser tab over the DevTools protocol, from a blank or kept tab to the HTML of the
 * loaded page. The set-up runs as a chain in which replies send the next command, up to
 * Page.navigate. From then on events update m_loaded, m_inFlight and m_lastActivity, and advance,
 * which has to be called regularly with the time, reads them to take the document or give the page
 * up. finish and fail are the two ends: the first to be reached sets m_done, after which events
 * and the other end have no effect.
 */
#include "PageRender.h"

#include <QJsonArray>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The function a page's script calls, through the trap below, when it asks for a permission.
const QString AskBinding = u"__kestrowAsks"_s;

// Run in every frame before the page's own scripts: each call that asks the user for a permission
// tells the crawl first. The binding is taken at once where it is there already, so that a page
// cannot take it away before; else when the call comes.
const QString PermissionTrap = uR"js((() => {
  const early = globalThis.__kestrowAsks;
  const tell = (what) => {
    const binding = typeof early === 'function' ? early : globalThis.__kestrowAsks;
    if (typeof binding === 'function') binding(what);
  };
  const trap = (owner, name, what) => {
    if (!owner || typeof owner[name] !== 'function') return;
    const original = owner[name];
    Object.defineProperty(owner, name, { configurable: false, writable: false,
      value: function (...args) { tell(what); return original.apply(this, args); } });
  };
  trap(globalThis.Notification, 'requestPermission', 'notifications');
  if (globalThis.Geolocation) {
    trap(Geolocation.prototype, 'getCurrentPosition', 'the location');
    trap(Geolocation.prototype, 'watchPosition', 'the location');
  }
  if (globalThis.MediaDevices) {
    trap(MediaDevices.prototype, 'getUserMedia', 'the camera or microphone');
    trap(MediaDevices.prototype, 'getDisplayMedia', 'the screen');
  }
  if (globalThis.Clipboard) {
    trap(Clipboard.prototype, 'read', 'the clipboard');
    trap(Clipboard.prototype, 'readText', 'the clipboard');
  }
})();)js"_s;

// Two addresses that differ only after the # name the same document: /a#top and /a come out equal
// here, /a?x=1 and /a do not.
QUrl withoutFragment(const QString& url)
{
    return QUrl(url).adjusted(QUrl::RemoveFragment);
}

// Dividing by 1000.0 keeps the fraction: 15000 gives "15 s", 1500 gives "1.5 s".
QString seconds(int ms)
{
    return QString::number(ms / 1000.0) + u" s"_s;
}

} // namespace

// The settings and the rule are held by reference, so both must outlive the page. Ticket and URL
// go into the result at once, so that a page that fails early can still be told apart.
PageRender::PageRender(quint32 ticket, const QByteArray& url, const RenderSettings& settings,
                       const BrowserRequestRule& rule, Send send, Clock::time_point now)
    : m_ticket(ticket), m_url(url), m_settings(settings), m_rule(rule), m_send(std::move(send)), m_started(now),
      m_lastActivity(now)
{
    m_result.ticket = ticket;
    m_result.url = url;
}

void PageRender::begin(const RenderTab& tab)
{
    if (!tab.sessionId.isEmpty()) {
        // The tab of a page rendered well before: its process, its set-up and its trap stand.
        m_contextId = tab.contextId;
        m_targetId = tab.targetId;
        m_pageSession = tab.sessionId;
        // m_sessions starts empty for each page, so the kept session is entered again; without it
        // ownsSession would disown the tab's events.
        m_sessions.insert(m_pageSession);
        return navigate();
    }
    // A context of its own: its own process, so that a page that hangs holds up no other. Its tab
    // serves the pages after this one as well, until one fails.
    m_send(u"Target.createBrowserContext"_s, {{u"disposeOnDetach"_s, true}}, {},
           [this](const QJsonObject& context, const QString& error) {
               if (!error.isEmpty())
                   return fail(u"the browser could not open a tab: "_s + error);
               // Stored before the tab is opened, so that a failure in a later step can dispose of
               // the context.
               m_contextId = context.value(u"browserContextId"_s).toString();
               // The time limit is the page's own from here: a browser that was just started, on a
               // machine whose font cache it fills first, may take seconds to answer its first command.
               m_started = Clock::now();
               m_lastActivity = m_started;
               openTab();
           });
}

// The tab starts blank so that the pausing of requests and the permission trap are in place before
// the page's own URL is loaded. With flatten, the tab's messages travel over the same connection,
// marked with its session id.
void PageRender::openTab()
{
    m_send(u"Target.createTarget"_s, {{u"url"_s, u"about:blank"_s}, {u"browserContextId"_s, m_contextId}}, {},
           [this](const QJsonObject& result, const QString& error) {
               if (!error.isEmpty())
                   return fail(u"the browser could not open a tab: "_s + error);
               m_targetId = result.value(u"targetId"_s).toString();
               m_send(u"Target.attachToTarget"_s, {{u"targetId"_s, m_targetId}, {u"flatten"_s, true}}, {},
                      [this](const QJsonObject& attachedTo, const QString& failure) {
                          if (!failure.isEmpty())
                              return fail(u"the browser's tab could not be driven: "_s + failure);
                          attached(attachedTo.value(u"sessionId"_s).toString());
                      });
           });
}

void PageRender::attached(const QString& sessionId)
{
    m_pageSession = sessionId;
    m_sessions.insert(sessionId);
    prepareSession(sessionId, true);
}

// A failed load shows in one of two ways: as a protocol error, or as a normal reply with errorText
// filled in. Both end the page. A reply without either does not mean the page has loaded;
// Page.loadEventFired tells that.
void PageRender::navigate()
{
    m_send(u"Page.navigate"_s, {{u"url"_s, QString::fromUtf8(m_url)}}, m_pageSession,
           [this](const QJsonObject& result, const QString& error) {
               const QString loadError = error.isEmpty() ? result.value(u"errorText"_s).toString() : error;
               if (!loadError.isEmpty())
                   fail(u"the browser could not load it: "_s + loadError);
           });
}

void PageRender::prepareSession(const QString& sessionId, bool isPage)
{
    // Makes a reply that ends the page on an error. It holds a copy of what, since it runs after
    // this method has returned.
    const auto mustWork = [this](const QString& what) {
        return [this, what](const QJsonObject&, const QString& error) {
            if (!error.isEmpty())
                fail(u"the browser could not "_s + what + u": " + error);
        };
    };
    // An empty reply, which sendFor passes on empty: an error in answer to such a command does not
    // end the page.
    const DevToolsConnection::Reply mayFail;
    // The pattern * pauses all requests, and each then waits for an answer from onRequestPaused.
    // handleAuthRequests turns a server's demand for credentials into Fetch.authRequired, which
    // onEvent answers.
    m_send(u"Fetch.enable"_s,
           {{u"patterns"_s, QJsonArray{QJsonObject{{u"urlPattern"_s, u"*"_s}}}}, {u"handleAuthRequests"_s, true}},
           sessionId, isPage ? mustWork(u"pause its requests"_s) : mayFail);
    // Only the start and end of requests are used, not their bodies, so the browser need buffer
    // little: 1 << 20 is 1 MiB in all, 1 << 18 is 256 KiB for one resource.
    m_send(u"Network.enable"_s, {{u"maxTotalBufferSize"_s, 1 << 20}, {u"maxResourceBufferSize"_s, 1 << 18}}, sessionId,
           mayFail);
    // waitForDebuggerOnStart holds a new frame or worker still until runIfWaitingForDebugger is
    // sent on its session, so that it cannot make a request before its pausing is set up.
    m_send(u"Target.setAutoAttach"_s,
           {{u"autoAttach"_s, true}, {u"waitForDebuggerOnStart"_s, true}, {u"flatten"_s, true}}, sessionId,
           isPage ? mustWork(u"watch its frames"_s) : mayFail);
    if (!m_settings.userAgent.isEmpty())
        m_send(u"Network.setUserAgentOverride"_s, {{u"userAgent"_s, QString::fromUtf8(m_settings.userAgent)}},
               sessionId, mayFail);
    if (isPage) {
        m_send(u"Page.enable"_s, {}, sessionId, mustWork(u"watch the page"_s));
        m_send(u"Runtime.enable"_s, {}, sessionId, mayFail);
        m_send(u"Runtime.addBinding"_s, {{u"name"_s, AskBinding}}, sessionId, mayFail);
        // The page is loaded only once the browser has answered the last of these: a navigation sent
        // at once may start in a new process before they reach it.
        m_send(u"Page.addScriptToEvaluateOnNewDocument"_s, {{u"source"_s, PermissionTrap}}, sessionId,
               [this](const QJsonObject&, const QString&) { navigate(); });
    } else {
        // Has to come last: it sets the frame or worker going, and the commands above must reach
        // it first.
        m_send(u"Runtime.runIfWaitingForDebugger"_s, {}, sessionId, mayFail);
    }
}

void PageRender::onEvent(const QString& sessionId, const QString& method, const QJsonObject& params,
                         Clock::time_point now)
{
    if (m_done)
        return;
    // Frames and workers with sessions of their own send the same kinds of events. Their requests
    // count as activity of the page, but the load and a navigation are taken from the tab's own
    // session alone.
    const bool ofPage = sessionId == m_pageSession;
    if (method == u"Fetch.requestPaused") {
        onRequestPaused(sessionId, params);
    } else if (method == u"Network.requestWillBeSent") {
        // The session id is part of the key because two sessions may use the same request id. A
        // redirect announces its request again under the same id; the set still holds it once, and
        // one finish removes it.
        m_inFlight.insert(sessionId + params.value(u"requestId"_s).toString());
        m_lastActivity = now;
    } else if (method == u"Network.loadingFinished" || method == u"Network.loadingFailed") {
        m_inFlight.remove(sessionId + params.value(u"requestId"_s).toString());
        m_lastActivity = now;
    } else if (method == u"Page.loadEventFired" && ofPage) {
        m_loaded = true;
        m_lastActivity = now;
    } else if (method == u"Fetch.authRequired") {
        // CancelAuth lets the server's refusal stand as the response, without a login prompt.
        // Credentials are sent as headers from the rule's verdict instead.
        m_send(u"Fetch.continueWithAuth"_s,
               {{u"requestId"_s, params.value(u"requestId"_s)},
                {u"authChallengeResponse"_s, QJsonObject{{u"response"_s, u"CancelAuth"_s}}}},
               sessionId, {});
    } else if (method == u"Target.attachedToTarget") {
        const QString child = params.value(u"sessionId"_s).toString();
        // Entered before it is prepared, so that its events find this page. A child gets
        // auto-attach as well, so frames and workers nested deeper arrive by this same branch.
        m_sessions.insert(child);
        prepareSession(child, false);
    } else if (method == u"Target.detachedFromTarget") {
        const QString child = params.value(u"sessionId"_s).toString();
        // Losing the tab's own session ends the page; a frame or worker that goes away is merely
        // forgotten.
        if (child == m_pageSession || (ofPage && child.isEmpty()))
            fail(u"the browser closed its tab"_s);
        m_sessions.remove(child);
    } else if (method == u"Page.javascriptDialogOpening") {
        // An open alert or confirm box blocks the page's scripts until it is answered; accept
        // false dismisses it.
        m_send(u"Page.handleJavaScriptDialog"_s, {{u"accept"_s, false}}, sessionId, {});
    } else if (method == u"Page.windowOpen") {
        fail(u"it opened a window ("_s + params.value(u"url"_s).toString().left(200) + u')');
    } else if (method == u"Page.downloadWillBegin") {
        fail(u"it started a download"_s);
    } else if (method == u"Runtime.bindingCalled" && params.value(u"name"_s).toString() == AskBinding) {
        fail(u"it asked for permission to use "_s + params.value(u"payload"_s).toString().left(100));
    } else if (method == u"Inspector.targetCrashed") {
        fail(u"its tab crashed in the browser (it may have run out of memory)"_s);
    } else if (method == u"Page.frameNavigated" && ofPage && m_documentSeen) {
        const QJsonObject frame = params.value(u"frame"_s).toObject();
        const QString to = frame.value(u"url"_s).toString();
        // m_documentSeen keeps out navigations from before this page's request, such as that of
        // the blank page. A frame with a parentId is an iframe and may go elsewhere, and a mere
        // change of fragment, from /a to /a#b, is no departure.
        if (!frame.contains(u"parentId"_s) && withoutFragment(to) != withoutFragment(QString::fromUtf8(m_url)))
            fail(u"it navigated away to "_s + to.left(200));
    }
}

void PageRender::onRequestPaused(const QString& sessionId, const QJsonObject& params)
{
    const QJsonValue requestId = params.value(u"requestId"_s);
    // Answers the request and nothing more: the page goes on unless fail is called as well.
    const auto refuse = [&] {
        m_send(u"Fetch.failRequest"_s, {{u"requestId"_s, requestId}, {u"errorReason"_s, u"BlockedByClient"_s}},
               sessionId, {});
    };
    // Refused requests count too. With a limit of 300, the 301st is refused and ends the page, and
    // takeResult reports 301.
    if (++m_requests > m_settings.maxRequests) {
        refuse();
        return fail(u"it made more than "_s + QString::number(m_settings.maxRequests) + u" requests");
    }
    const QJsonObject request = params.value(u"request"_s).toObject();
    const QString url = request.value(u"url"_s).toString();
    const QString type = params.value(u"resourceType"_s).toString();
    // The main frame of a tab has the same id as its target, which tells the tab's own document
    // from those of its iframes.
    if (sessionId == m_pageSession && type == u"Document" && params.value(u"frameId"_s).toString() == m_targetId) {
        // The first such request has to be for the page's URL. A second one ends the page even if
        // the URL is the same, as on a reload.
        if (m_documentSeen || withoutFragment(url) != withoutFragment(QString::fromUtf8(m_url))) {
            refuse();
            return fail(u"it navigated away to "_s + url.left(200));
        }
        m_documentSeen = true;
    }
    const BrowserRequestVerdict verdict = m_rule(url.toUtf8(), type);
    // The page carries on without a script or image the rule refuses. If its own document is
    // refused, the error comes back through the reply to Page.navigate and ends the page there.
    if (!verdict.allowed)
        return refuse();
    QJsonObject answer{{u"requestId"_s, requestId}};
    // Headers given to Fetch.continueRequest replace the whole set, so the request's own must be
    // copied across. With none granted the field is left out, and the browser's headers stand.
    if (!verdict.headers.isEmpty()) {
        // The request's own headers, those the crawl grants put in their place.
        QJsonArray headers;
        const QJsonObject own = request.value(u"headers"_s).toObject();
        for (auto it = own.begin(); it != own.end(); ++it) {
            // Header names ignore case: a granted "Cookie" displaces the request's own "cookie",
            // which would otherwise be sent beside it.
            const bool replaced =
                std::any_of(verdict.headers.cbegin(), verdict.headers.cend(), [&](const auto& header) {
                    return it.key().compare(QString::fromLatin1(header.first), Qt::CaseInsensitive) == 0;
                });
            if (!replaced)
                headers.append(QJsonObject{{u"name"_s, it.key()}, {u"value"_s, it.value().toString()}});
        }
        for (const auto& [name, value] : verdict.headers)
            headers.append(QJsonObject{{u"name"_s, QString::fromLatin1(name)}, {u"value"_s, QString::fromUtf8(value)}});
        answer.insert(u"headers"_s, headers);
    }
    m_send(u"Fetch.continueRequest"_s, answer, sessionId, {});
}

// The load event counts as activity too, so the quiet time cannot begin before it. With quietMs at
// 500, a load at 2.0 s and a last request ending at 2.3 s make the page quiet at 2.8 s.
bool PageRender::isQuiet(Clock::time_point now) const
{
    // A request or two left open (a long poll, a stream) does not keep a page from being done.
    return m_loaded && m_inFlight.size() <= 2 && now - m_lastActivity >= std::chrono::milliseconds(m_settings.quietMs);
}

void PageRender::advance(Clock::time_point now)
{
    if (m_done)
        return;
    // Tested before anything else and also while the document is being taken, so that a hung tab
    // that never answers still comes to an end.
    if (now - m_started >= std::chrono::milliseconds(m_settings.timeLimitMs)) {
        return fail(m_loaded ? QString(u"it did not go quiet within "_s + seconds(m_settings.timeLimitMs) +
                                       u": its requests went on")
                             : QString(u"it did not finish loading within "_s + seconds(m_settings.timeLimitMs)));
    }
    // m_taking stays set once the document is asked for; without it, each call made before the
    // answer arrives would ask again.
    if (!m_taking && isQuiet(now))
        takeDocument();
}

// The nearer of two deadlines. With 15000 ms allowed and 4000 gone, 11000 are left; if the page
// has loaded and its last activity was 200 ms ago, a quietMs of 500 leaves 300, and 300 is
// returned. A deadline already past gives 0.
int PageRender::msUntilDue(Clock::time_point now) const
{
    if (m_done)
        return 0;
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    qint64 due = m_settings.timeLimitMs - duration_cast<milliseconds>(now - m_started).count();
    if (m_loaded && !m_taking)
        due = qMin(due, m_settings.quietMs - duration_cast<milliseconds>(now - m_lastActivity).count());
    return int(std::clamp<qint64>(due, 0, m_settings.timeLimitMs));
}

// Depth 0 fetches the root node alone, since its id is all DOM.getOuterHTML needs. The time limit
// may end the page between the two replies, which is why finish looks at m_done again.
void PageRender::takeDocument()
{
    m_taking = true;
    m_send(u"DOM.getDocument"_s, {{u"depth"_s, 0}}, m_pageSession,
           [this](const QJsonObject& result, const QString& error) {
               if (!error.isEmpty())
                   return fail(u"its document could not be read: "_s + error);
               const QJsonValue root = result.value(u"root"_s).toObject().value(u"nodeId"_s);
               m_send(u"DOM.getOuterHTML"_s, {{u"nodeId"_s, root}}, m_pageSession,
                      [this](const QJsonObject& html, const QString& failure) {
                          if (!failure.isEmpty())
                              return fail(u"its document could not be read: "_s + failure);
                          finish(html.value(u"outerHTML"_s).toString().toUtf8());
                      });
           });
}

void PageRender::finish(const QByteArray& html)
{
    if (m_done)
        return;
    // Measured in UTF-8 bytes; a document of exactly the bound still passes. A larger one goes
    // through fail, so its tab is not kept.
    if (html.size() > m_settings.maxDocumentBytes)
        return fail(u"its document is larger than "_s + QString::number(m_settings.maxDocumentBytes / (1024 * 1024)) +
                    u" MB");
    // Must be set before closeTab, which reads it to decide whether the tab stays open.
    m_result.rendered = true;
    m_result.html = html;
    m_done = true;
    closeTab();
}

// The first reason stands: errors that follow from closing the tab find m_done set and cannot
// overwrite it.
void PageRender::fail(const QString& why)
{
    if (m_done)
        return;
    m_result.failure = why;
    m_done = true;
    closeTab();
}

void PageRender::closeTab()
{
    // A tab rendered well is kept for the next page, whose loading replaces this one. (Loading a blank
    // page meanwhile would stop its scripts sooner, but that page's load could reach the next.)
    if (m_result.rendered && !m_pageSession.isEmpty())
        return;
    // A page that failed takes its whole context with it: the tab, any window it opened, and their
    // processes, hung or not.
    if (!m_contextId.isEmpty())
        m_send(u"Target.disposeBrowserContext"_s, {{u"browserContextId"_s, m_contextId}}, {}, {});
    // Empty ids make tab() return an empty tab, so that nothing is kept for the next page, and
    // stop browser-wide events from matching this one by its target.
    m_contextId.clear();
    m_targetId.clear();
    m_pageSession.clear();
}

RenderTab PageRender::tab() const
{
    return {m_contextId, m_targetId, m_pageSession};
}

// Moves the result out, so it is to be called once, when the page has ended. The time runs from
// m_started, which begin sets anew once a new context is open, so the wait for a browser just
// started is left out.
RenderResult PageRender::takeResult(Clock::time_point now)
{
    m_result.requests = m_requests;
    m_result.ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_started).count();
    return std::move(m_result);
}
