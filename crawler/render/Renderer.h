#pragma once

#include "browser/BrowserProcess.h"
#include "browser/DevToolsConnection.h"
#include "render/PageRender.h"
#include "render/RenderTypes.h"

#include <QString>
#include <QTemporaryDir>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Pages rendered in one headless browser, a few at once: the browser is started with a profile of
// its own, removed after it, when the first page is asked for, and ended with the renderer. Every
// request the browser makes is the crawl's rule's to allow (BrowserRequestRule). The browser's
// processes together are held to a memory bound: past it, the pages under way are ended and the
// browser started afresh. A browser that keeps failing before it renders anything is given up, and
// every page after is reported as not rendered, with why.
//
// The renderer waits on nothing itself: the crawl's loop waits on wakeDescriptor() as long as
// msUntilDue() and then calls service().
class Renderer
{
public:
    using Clock = PageRender::Clock;

    Renderer(const RenderSettings& settings, BrowserRequestRule rule);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Asks for url to be rendered; its result carries ticket.
    void render(quint32 ticket, const QByteArray& url);
    // Pages asked for whose results have not been taken yet.
    int pending() const { return int(m_queue.size() + m_pages.size() + m_results.size()); }
    // The tickets asked for and not done yet, in the order asked.
    std::vector<quint32> pendingTickets() const;
    int wakeDescriptor() const { return m_process.readDescriptor(); }
    int msUntilDue() const;
    // Reads what the browser said, moves the pages on, starts those waiting; the pages done.
    std::vector<RenderResult> service();

    // The pages rendered so far, and the browser's peak memory seen.
    int pagesRendered() const { return m_rendered; }
    qint64 peakMemoryBytes() const { return m_peakMemory; }
    // Why the browser was given up, if it was.
    QString givenUp() const { return m_givenUp; }

private:
    bool startBrowser(QString* failure);
    void stopBrowser(int graceMs = 2000);
    // Ends every page under way for why, and the browser with them.
    void failAll(const QString& why);
    void onEvent(const QString& sessionId, const QString& method, const QJsonObject& params);
    void watchMemory(Clock::time_point now);
    PageRender::Send sendFor(quint64 serial);

    RenderSettings m_settings;
    BrowserRequestRule m_rule;
    BrowserProcess m_process;
    std::optional<QTemporaryDir> m_profile;
    std::unique_ptr<DevToolsConnection> m_connection;
    std::deque<std::pair<quint32, QByteArray>> m_queue;
    std::map<quint64, std::unique_ptr<PageRender>> m_pages; // by serial
    std::vector<RenderResult> m_results;
    // The tabs of pages rendered well, each in a browser context of its own, for the next pages: one
    // page at a time in each, so that pages rendered at once never share a process, and the next page
    // of a site finds its process ready.
    std::vector<RenderTab> m_idleTabs;
    quint64 m_nextSerial = 1;
    Clock::time_point m_memoryChecked;
    qint64 m_peakMemory = 0;
    int m_rendered = 0;
    int m_failedStarts = 0; // browsers in a row that ended before a page was rendered
    QString m_givenUp;
};
