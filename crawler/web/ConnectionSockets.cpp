/*
 * Keeps track of open sockets through libcurl's callbacks and polls one on request. onOpened
 * queues a new socket, socketBetween later files it under the text of its two ends, and onClosing
 * forgets it before closing it. libcurl keeps a pointer to the object, so it must outlive the
 * connections opened under watch.
 */
#include "ConnectionSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Must give the same text, local end first, as socketBetween builds from endOf, or no lookup would
// match.
QByteArray endsText(const char* localIp, long localPort, const char* peerIp, long peerPort)
{
    return QByteArray(localIp) + ' ' + QByteArray::number(localPort) + " > " + peerIp + ' ' +
           QByteArray::number(peerPort);
}

// One end of a connected socket as libcurl writes it ("127.0.0.1 8080"); empty when it has none yet.
QByteArray endOf(curl_socket_t socket, bool peer)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    // getpeername fails until the socket is connected; the empty result makes socketBetween try
    // again later.
    if ((peer ? getpeername(socket, generic, &length) : getsockname(socket, generic, &length)) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    quint16 port = 0;
    if (address.ss_family == AF_INET) {
        const auto* ip = reinterpret_cast<const sockaddr_in*>(&address);
        inet_ntop(AF_INET, &ip->sin_addr, text, sizeof text);
        port = ntohs(ip->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* ip = reinterpret_cast<const sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &ip->sin6_addr, text, sizeof text);
        port = ntohs(ip->sin6_port);
    } else {
        return {};
    }
    return QByteArray(text) + ' ' + QByteArray::number(port);
}

} // namespace

// curl_easy_reset drops these options, so a reused handle has to be watched again.
void ConnectionSockets::watch(CURL* easy)
{
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, onOpened);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, onClosing);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
}

bool ConnectionSockets::holdsUnreadBytes(const char* localIp, long localPort, const char* peerIp, long peerPort)
{
    const curl_socket_t socket = socketBetween(endsText(localIp, localPort, peerIp, peerPort));
    if (socket == CURL_SOCKET_BAD)
        return false;
    // A timeout of 0 makes this a look, not a wait. A hang-up or error also counts, since revents
    // is not examined; a failed poll gives false.
    pollfd waiting{socket, POLLIN, 0};
    return poll(&waiting, 1, 0) > 0;
}

curl_socket_t ConnectionSockets::socketBetween(const QByteArray& ends)
{
    if (const auto found = m_byEnds.constFind(ends); found != m_byEnds.cend())
        return *found;
    // A socket still connecting has no peer yet: it is matched at a later look.
    for (size_t i = 0; i < m_unmatched.size();) {
        const curl_socket_t socket = m_unmatched[i];
        const QByteArray local = endOf(socket, false);
        const QByteArray peer = endOf(socket, true);
        if (local.isEmpty() || peer.isEmpty()) {
            ++i;
            continue;
        }
        m_byEnds.insert(local + " > " + peer, socket);
        // The last socket takes the freed place, so i stays put to look at it next.
        m_unmatched[i] = m_unmatched.back();
        m_unmatched.pop_back();
    }
    return m_byEnds.value(ends, CURL_SOCKET_BAD);
}

int ConnectionSockets::onOpened(void* user, curl_socket_t socket, curlsocktype)
{
    static_cast<ConnectionSockets*>(user)->m_unmatched.push_back(socket);
    return CURL_SOCKOPT_OK;
}

int ConnectionSockets::onClosing(void* user, curl_socket_t socket)
{
    auto* sockets = static_cast<ConnectionSockets*>(user);
    // Forgotten before close, as the system may give the same number to the next socket, and an
    // old entry would then lead to the wrong connection.
    std::erase(sockets->m_unmatched, socket);
    sockets->m_byEnds.removeIf([socket](const auto& entry) { return entry.value() == socket; });
    return close(socket);
}
