#include "SiteServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

SiteResponse SiteResponse::html(const QByteArray& body, int status)
{
    SiteResponse response;
    response.status = status;
    response.body = body;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    return response;
}

SiteResponse SiteResponse::redirect(const QByteArray& location, int status)
{
    SiteResponse response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("Location"), location));
    return response;
}

SiteResponse& SiteResponse::header(const QByteArray& name, const QByteArray& value)
{
    headers.append(qMakePair(name, value));
    return *this;
}

SiteResponse& SiteResponse::behindLogin(const QByteArray& name, const QByteArray& value)
{
    requiredHeader = name;
    requiredValue = value;
    return *this;
}

SiteServer::SiteServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SiteServer::onConnection);
    m_clock.start();
}

bool SiteServer::listen(const QHostAddress& address)
{
    return m_server.listen(address);
}

QByteArray linksPage(const QList<QByteArray>& targets, const QByteArray& head)
{
    QByteArray html = "<html><head><title>Links</title>" + head + "</head><body>";
    for (const QByteArray& target : targets)
        html += "<a href=\"" + target + "\">to " + target + "</a>\n";
    return html + "</body></html>";
}

QString refusedUrl(const QString& target)
{
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost))
        return {};
    return QStringLiteral("http://127.0.0.1:") + QString::number(closed.serverPort()) + target;
}

QString SiteServer::url(const QString& target) const
{
    const QHostAddress address = m_server.serverAddress();
    const QString host =
        address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']' : address.toString();
    return QStringLiteral("http://") + host + u':' + QString::number(port()) + target;
}

void SiteServer::route(const QByteArray& target, const SiteResponse& response)
{
    m_routes[target] = {response};
}

void SiteServer::routeSequence(const QByteArray& target, const QList<SiteResponse>& responses)
{
    m_routes[target] = std::deque<SiteResponse>(responses.cbegin(), responses.cend());
}

int SiteServer::count(const QByteArray& target, const QByteArray& method) const
{
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(), [&](const SiteRequest& request) {
        return request.target == target && (method.isEmpty() || request.method == method);
    }));
}

void SiteServer::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        ++m_connections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void SiteServer::serve(QTcpSocket* socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    if (buffer.startsWith('\x16')) {
        socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // Requests without bodies only (GET and HEAD): each ends at the first empty line.
    for (qsizetype end = buffer.indexOf("\r\n\r\n"); end >= 0; end = buffer.indexOf("\r\n\r\n")) {
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.remove(0, end + 4);
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() < 3) {
            socket->disconnectFromHost();
            return;
        }
        SiteRequest request{requestLine.at(0), requestLine.at(1), {}, m_clock.nsecsElapsed()};
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        m_requests.append(request);
        answer(socket, request);
    }
    socket->setProperty("buffer", buffer);
}

void SiteServer::answer(QTcpSocket* socket, const SiteRequest& request)
{
    SiteResponse response;
    const auto found = m_routes.find(request.target);
    if (found == m_routes.end() && m_fallback) {
        response = m_fallback(request.target);
    } else if (found == m_routes.end()) {
        response = SiteResponse::html("<html><body>Not here</body></html>", 404);
    } else {
        response = found->front();
        if (found->size() > 1)
            found->pop_front();
    }
    if (response.neverAnswer)
        return;
    if (!response.requiredHeader.isEmpty() && request.headers.value(response.requiredHeader) != response.requiredValue)
        response = SiteResponse::html("<html><body>Log in first</body></html>", 401)
                       .header("WWW-Authenticate", "Basic realm=\"members\"");
    const int status = request.method == "HEAD" && response.headStatus ? response.headStatus : response.status;
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    for (const auto& [name, value] : response.headers)
        reply += name + ": " + value + "\r\n";
    reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    const QByteArray padding = "X-Padding: \r\n";
    if (response.headerBytes >= reply.size() + padding.size() + 2)
        reply += "X-Padding: " + QByteArray(response.headerBytes - reply.size() - padding.size() - 2, 'x') + "\r\n";
    reply += "\r\n";
    if (request.method != "HEAD")
        reply += response.body;
    reply += response.excess;
    QPointer<QTcpSocket> guarded(socket);
    const auto send = [guarded, reply] {
        if (guarded)
            guarded->write(reply);
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}
