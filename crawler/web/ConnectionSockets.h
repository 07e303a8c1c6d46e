#pragma once

#include <QByteArray>
#include <QHash>

#include <curl/curl.h>

#include <vector>

// The sockets of libcurl's connections, so that the fetcher can look at a kept-alive connection before
// a request goes on it: bytes waiting there were sent after an answer that no request asked for (an
// answer that went on past its length, a body sent to HEAD), and a request sent on the connection
// would read them as its own answer. libcurl names a connection by its two ends only; a socket is
// matched to those ends the first time a request is about to go on it again.
class ConnectionSockets
{
public:
    ConnectionSockets() = default;
    ConnectionSockets(const ConnectionSockets&) = delete;
    ConnectionSockets& operator=(const ConnectionSockets&) = delete;

    // Has libcurl report here the sockets that the transfers of easy open, and close them through here.
    void watch(CURL* easy);
    // Whether the connection between these ends, as libcurl writes them, can be read from now: bytes
    // wait on it, or its peer closed it. False for a connection not watched.
    bool holdsUnreadBytes(const char* localIp, long localPort, const char* peerIp, long peerPort);

private:
    static int onOpened(void* user, curl_socket_t socket, curlsocktype purpose);
    static int onClosing(void* user, curl_socket_t socket);
    curl_socket_t socketBetween(const QByteArray& ends);

    std::vector<curl_socket_t> m_unmatched;    // opened, not yet matched to its ends
    QHash<QByteArray, curl_socket_t> m_byEnds; // "127.0.0.1 41234 > 127.0.0.1 8080"
};
