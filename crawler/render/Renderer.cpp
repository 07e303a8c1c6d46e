/*
 * Runs queued pages through one shared browser, several at a time. render only queues a page; the
 * work is done in service, which has to be called repeatedly: it handles the browser's messages,
 * checks memory and deadlines, starts pages from the queue and returns the results. msUntilDue
 * says how long the caller may wait between calls. Tabs of pages that ended well are reused while
 * the browser lives; when it ends or outgrows its memory bound, the pages under way fail together
 * and the queue goes on with a new one.
 */
#include "Renderer.h"

#include "browser/ProcessTreeMemory.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// However often service is called, memory is measured at most four times a second.
constexpr int MemoryCheckMs = 250;
// Browsers in a row that end before they render a page, after which rendering is given up.
constexpr int FailedStartsToGiveUp = 3;

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024)) + u" MB"_s;
}

} // namespace

Renderer::Renderer(const RenderSettings& settings, BrowserRequestRule rule)
    : m_settings(settings), m_rule(std::move(rule))
{
}

Renderer::~Renderer()
{
    stopBrowser();
}

void Renderer::render(quint32 ticket, const QByteArray& url)
{
    m_queue.emplace_back(ticket, url);
}

// A page is in just one of the three containers at a time, so a ticket given once is listed once,
// until service has handed back its result.
std::vector<quint32> Renderer::pendingTickets() const
{
    std::vector<quint32> tickets;
    for (const auto& [serial, page] : m_pages)
        tickets.push_back(page->ticket());
    for (const RenderResult& result : m_results)
        tickets.push_back(result.ticket);
    for (const auto& [ticket, url] : m_queue)
        tickets.push_back(ticket);
    return tickets;
}

// Returns 0 when a result is waiting or a queued page has a free place, and the largest int when
// no page is under way and nothing is timed.
int Renderer::msUntilDue() const
{
    if (!m_results.empty() || (!m_queue.empty() && int(m_pages.size()) < m_settings.pagesAtOnce))
        return 0;
    int due = std::numeric_limits<int>::max();
    const Clock::time_point now = Clock::now();
    for (const auto& [serial, page] : m_pages)
        due = qMin(due, page->msUntilDue(now));
    if (!m_pages.empty()) {
        const auto sinceCheck = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_memoryChecked).count();
        // Pages under way also need the memory check: 100 ms after the last one, the wait is at
        // most 150 ms.
        due = qMin(due, int(std::clamp<qint64>(MemoryCheckMs - sinceCheck, 0, MemoryCheckMs)));
    }
    return due;
}

std::vector<RenderResult> Renderer::service()
{
    // Messages are handled before the deadlines, so that an answer already received counts before
    // a time limit is applied.
    if (m_connection) {
        const int renderedBefore = m_rendered;
        const bool alive =
            m_connection->service([this](const QString& sessionId, const QString& method, const QJsonObject& params) {
                onEvent(sessionId, method, params);
            });
        if (!alive) {
            // The connection's own service has returned by now, so failAll may destroy the
            // connection.
            failAll(u"the browser ended while it rendered the page"_s);
            if (m_rendered == renderedBefore && ++m_failedStarts >= FailedStartsToGiveUp)
                m_givenUp = u"the browser ended "_s + QString::number(FailedStartsToGiveUp) +
                            u" times in a row before it rendered a page";
        }
    }
    Clock::time_point now = Clock::now();
    watchMemory(now);
    for (auto& [serial, page] : m_pages)
        page->advance(now);
    // A page that ended in the loop above keeps its place until the last loop removes it.
    // msUntilDue then gives 0, and the next call fills the place.
    while (!m_queue.empty() && int(m_pages.size()) < m_settings.pagesAtOnce) {
        auto [ticket, url] = std::move(m_queue.front());
        m_queue.pop_front();
        QString failure;
        // The browser starts when a page first needs it, and again after it was stopped. A start
        // that fails sets m_givenUp, and this page and those after it get that reason without
        // another try.
        if (m_givenUp.isEmpty() && !m_process.isRunning() && !startBrowser(&failure))
            m_givenUp = failure;
        if (!m_givenUp.isEmpty()) {
            RenderResult result;
            result.ticket = ticket;
            result.url = url;
            result.failure = m_givenUp;
            m_results.push_back(std::move(result));
            continue;
        }
        // Serials do not repeat, so a late reply cannot be mistaken for another page's. The page
        // is held by pointer because its replies capture its address, and it is in m_pages before
        // begin because sendFor passes on replies only for serials found there.
        const quint64 serial = m_nextSerial++;
        PageRender* page =
            m_pages.emplace(serial, std::make_unique<PageRender>(ticket, url, m_settings, m_rule, sendFor(serial), now))
                .first->second.get();
        RenderTab tab;
        if (!m_idleTabs.empty()) {
            tab = m_idleTabs.back();
            m_idleTabs.pop_back();
        }
        page->begin(tab);
    }
    now = Clock::now();
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (!it->second->isDone()) {
            ++it;
            continue;
        }
        if (const RenderTab tab = it->second->tab(); !tab.sessionId.isEmpty())
            m_idleTabs.push_back(tab);
        RenderResult result = it->second->takeResult(now);
        if (result.rendered) {
            ++m_rendered;
            // A rendered page clears the count, so only browsers that end with no such page
            // between them add up to giving up.
            m_failedStarts = 0;
        }
        m_results.push_back(std::move(result));
        it = m_pages.erase(it);
    }
    return std::exchange(m_results, {});
}

// Pages send through this and never hold the connection: once stopBrowser has destroyed it,
// commands are dropped without a reply. A reply is passed on only while its page is in m_pages,
// since the handler would otherwise use a page that is gone.
PageRender::Send Renderer::sendFor(quint64 serial)
{
    return [this, serial](const QString& method, const QJsonObject& params, const QString& sessionId,
                          DevToolsConnection::Reply reply) {
        if (!m_connection)
            return;
        DevToolsConnection::Reply guarded;
        if (reply) {
            guarded = [this, serial, reply = std::move(reply)](const QJsonObject& result, const QString& error) {
                if (m_pages.count(serial)) {
                    reply(result, error);
                    return;
                }
                // A context that opened after its page was ended is closed at once, with its tab if any.
                const QString contextId = result.value(u"browserContextId"_s).toString();
                if (!contextId.isEmpty() && m_connection)
                    m_connection->send(u"Target.disposeBrowserContext"_s, {{u"browserContextId"_s, contextId}});
            };
        }
        m_connection->send(method, params, sessionId, std::move(guarded));
    };
}

// Events without a session concern the browser as a whole and are matched to a page by its target
// id, which is also the id of its main frame. The others go to the page that owns the session.
void Renderer::onEvent(const QString& sessionId, const QString& method, const QJsonObject& params)
{
    const Clock::time_point now = Clock::now();
    if (sessionId.isEmpty()) {
        if (method == u"Target.targetCreated") {
            // A window a page opened: closed at once, and the page ended.
            const QJsonObject info = params.value(u"targetInfo"_s).toObject();
            const QString opener = info.value(u"openerId"_s).toString();
            if (opener.isEmpty())
                return;
            m_connection->send(u"Target.closeTarget"_s, {{u"targetId"_s, info.value(u"targetId"_s)}});
            // fail leaves m_pages as it is; service removes the page later, so this loop is not
            // disturbed.
            for (auto& [serial, page] : m_pages) {
                if (page->targetId() == opener)
                    page->fail(u"it opened a window ("_s + info.value(u"url"_s).toString().left(200) + u')');
            }
        } else if (method == u"Target.detachedFromTarget") {
            const QString detached = params.value(u"sessionId"_s).toString();
            for (auto& [serial, page] : m_pages) {
                // A tab's session was attached from the browser itself, so its end is reported
                // there. It is passed on under the session's own id, by which the page knows it
                // for its own.
                if (page->ownsSession(detached))
                    page->onEvent(detached, method, params, now);
            }
        } else if (method == u"Browser.downloadWillBegin") {
            const QString frame = params.value(u"frameId"_s).toString();
            for (auto& [serial, page] : m_pages) {
                if (page->targetId() == frame)
                    page->fail(u"it started a download"_s);
            }
        } else if (method == u"Target.targetCrashed") {
            const QString crashed = params.value(u"targetId"_s).toString();
            for (auto& [serial, page] : m_pages) {
                if (page->targetId() == crashed)
                    page->fail(u"its tab crashed in the browser (it may have run out of memory)"_s);
            }
        }
        return;
    }
    for (auto& [serial, page] : m_pages) {
        if (page->ownsSession(sessionId)) {
            page->onEvent(sessionId, method, params, now);
            return;
        }
    }
}

// The bound is for all the browser's processes together, so going over it fails all the pages
// under way. Queued ones are untouched.
void Renderer::watchMemory(Clock::time_point now)
{
    if (!m_process.isRunning() || now - m_memoryChecked < std::chrono::milliseconds(MemoryCheckMs))
        return;
    m_memoryChecked = now;
    const qint64 used = processTreeMemory(m_process.pid());
    m_peakMemory = qMax(m_peakMemory, used);
    if (used > m_settings.maxMemoryBytes)
        failAll(u"the browser went over its memory bound of "_s + megabytes(m_settings.maxMemoryBytes) + u" (" +
                megabytes(used) + u") while it rendered the page");
}

void Renderer::failAll(const QString& why)
{
    // A page that is already done ignores this and keeps its result, a rendered document included.
    for (auto& [serial, page] : m_pages)
        page->fail(why);
    const Clock::time_point now = Clock::now();
    for (auto& [serial, page] : m_pages)
        m_results.push_back(page->takeResult(now));
    m_pages.clear();
    stopBrowser(0);
}

bool Renderer::startBrowser(QString* failure)
{
    // Each start gets a new folder, which stopBrowser drops, so cookies and cache do not pass from
    // one browser to the next.
    m_profile.emplace(QDir::tempPath() + u"/kestrow-browser-XXXXXX"_s);
    if (!m_profile->isValid()) {
        *failure = u"no profile folder could be made for the browser: "_s + m_profile->errorString();
        m_profile.reset();
        return false;
    }
    QStringList arguments = BrowserProcess::pipeArguments(m_profile->path());
    arguments << u"--headless"_s << u"--disable-gpu"_s << u"--disable-extensions"_s << u"--disable-default-apps"_s
              << u"--disable-dev-shm-usage"_s << u"--mute-audio"_s
              << u"--js-flags=--max-old-space-size="_s + QString::number(m_settings.maxScriptHeapMb);
    arguments << u"about:blank"_s;
    if (!m_process.start(m_settings.program, arguments, failure)) {
        m_profile.reset();
        return false;
    }
    m_connection = std::make_unique<DevToolsConnection>(m_process, m_settings.maxDocumentBytes * 2 + 1024 * 1024);
    // Without discovery the browser would not announce new targets, and onEvent could not catch a
    // window a page opens.
    m_connection->send(u"Target.setDiscoverTargets"_s, {{u"discover"_s, true}});
    // Downloads are denied, yet still announced by Browser.downloadWillBegin, so that the page can
    // be ended.
    m_connection->send(u"Browser.setDownloadBehavior"_s, {{u"behavior"_s, u"deny"_s}, {u"eventsEnabled"_s, true}});
    m_memoryChecked = Clock::now();
    return true;
}

void Renderer::stopBrowser(int graceMs)
{
    // Without grace, the browser is not asked to close first. The flush matters because the
    // connection is dropped right after.
    if (m_connection && m_process.isRunning() && graceMs > 0) {
        m_connection->send(u"Browser.close"_s);
        m_process.flush();
    }
    // The connection goes before the process it was built on, and the profile folder last, since
    // the browser uses it while it runs. The idle tabs belonged to this browser and mean nothing
    // to the next.
    m_connection.reset();
    m_idleTabs.clear();
    m_process.stop(graceMs);
    m_profile.reset();
}
