#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <deque>
#include <functional>

// A small HTTP/1.1 server for the engine's tests: it serves a table of responses by request target
// (path and query) on a loopback address, keeps connections alive, and records every request with the
// time it was read. A TLS
// handshake gets a plain-text answer, as from a server that does not speak TLS on that port.
struct SiteResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool neverAnswer = false; // read the request, then stay silent
    int delayMs = 0;          // wait this long before answering
    int headStatus = 0;       // when set, HEAD requests get this status instead
    // Sent after the body (to HEAD requests too) without counting in Content-Length: a client that
    // reuses the connection reads it as the start of its next answer.
    QByteArray excess;
    // When set, the status line and headers, blank line included, are padded with an X-Padding
    // header to exactly this many bytes.
    qsizetype headerBytes = 0;
    // When set, a request without this header (name in lower case) holding exactly this value gets
    // 401 instead: an area behind a login.
    QByteArray requiredHeader;
    QByteArray requiredValue;

    static SiteResponse html(const QByteArray& body, int status = 200);
    static SiteResponse redirect(const QByteArray& location, int status = 301);
    SiteResponse& header(const QByteArray& name, const QByteArray& value);
    SiteResponse& behindLogin(const QByteArray& name, const QByteArray& value);
};

struct SiteRequest
{
    QByteArray method;
    QByteArray target;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    qint64 receivedNs = 0;                 // when the server read it, on its own monotonic clock
};

// A page titled "Links" with a link to each target ("to <target>"), and head added to its <head>.
QByteArray linksPage(const QList<QByteArray>& targets, const QByteArray& head = {});

// A URL on 127.0.0.1 at a port that nothing listens on once this returns, so that a connection to it
// is refused: a host that cannot be reached. Empty when no port could be had.
QString refusedUrl(const QString& target);

class SiteServer : public QObject
{
    Q_OBJECT

public:
    explicit SiteServer(QObject* parent = nullptr);

    bool listen(const QHostAddress& address = QHostAddress::LocalHost);
    quint16 port() const { return m_server.serverPort(); }
    // "http://<address>:<port>" followed by target.
    QString url(const QString& target = QString()) const;

    // Every request for target gets this response; a target without one gets 404.
    void route(const QByteArray& target, const SiteResponse& response);
    // Requests for target get these responses in turn; the last one repeats.
    void routeSequence(const QByteArray& target, const QList<SiteResponse>& responses);
    void page(const QByteArray& target, const QByteArray& html) { route(target, SiteResponse::html(html)); }
    // A target without a route gets what answer makes of it, instead of 404.
    void fallback(std::function<SiteResponse(const QByteArray& target)> answer) { m_fallback = std::move(answer); }

    QList<SiteRequest> requests() const { return m_requests; }
    int count(const QByteArray& target, const QByteArray& method = QByteArray()) const;
    // The connections accepted so far.
    int connections() const { return m_connections; }

private:
    void onConnection();
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const SiteRequest& request);

    QTcpServer m_server;
    QHash<QByteArray, std::deque<SiteResponse>> m_routes;
    std::function<SiteResponse(const QByteArray&)> m_fallback;
    QList<SiteRequest> m_requests;
    QElapsedTimer m_clock;
    int m_connections = 0;
};
