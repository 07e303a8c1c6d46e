#pragma once

#include "web/FetchLimits.h"
#include "web/FetchOutcome.h"
#include "web/SiteAccess.h"

#include "platform/IoError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// One HTTP request for the fetcher.
struct FetchRequest
{
    quint64 tag = 0;             // the caller's handle, given back with the result
    QByteArray url;              // absolute, encoded
    bool head = false;           // HEAD instead of GET
    qint64 bodyCap = 0;          // the most body bytes kept; a longer body is cut there (truncated)
    int maxRedirects = 0;        // redirects libcurl follows itself (robots.txt only); 0 leaves them to the caller
    bool bodyOnlyIfHtml = false; // keep no body unless the answer is an HTML document
    QString saveTo;              // when set, a body that is not HTML goes to this file (up to bodyCap), not to memory
    int timeoutSeconds = 0;      // when set, a shorter time the request may take in all than the limits' own
    // What lets the request in to a site behind a login: the grant for its URL (SiteAccess::grantFor),
    // and the Cookie header's value for it. Given only to the URL they were looked up for: a redirect
    // that libcurl would follow carries no headers or cookies (it is not followed).
    const AccessGrant* access = nullptr;
    QByteArray cookies;
};

// The most bytes of headers a transfer reads, status lines included: more ends it. libcurl's own
// limit for one header line (CURL_MAX_HTTP_HEADER) is the same, so a longer line ends it too.
constexpr qsizetype MaxHeaderBytes = 100 * 1024;
// The most bytes the fetcher reads from a connection at once (libcurl's receive buffer, left at its
// default size): what lies beyond an answer's end may stay unread on the connection.
constexpr qsizetype ReceiveBufferBytes = 16 * 1024;

struct FetchResult
{
    quint64 tag = 0;
    FetchOutcome outcome = FetchOutcome::Answered;
    QString transportError;  // what failed, in words for the log and the reports
    long status = 0;         // HTTP status of the answer, 0 when none came
    QByteArray contentType;  // media type, lower case, without parameters
    QByteArray charset;      // the charset parameter of Content-Type, if any
    QByteArray location;     // Location header
    QByteArray retryAfter;   // Retry-After header
    QByteArray robotsTag;    // X-Robots-Tag headers, joined with ","
    QByteArray linkHeader;   // Link headers, joined with ","
    QByteArray markHeaders;  // of an answer that may be blocked (mayBeBlocked), its header lines
    QByteArray body;         // the body kept: of a page, or the start of an answer that may be blocked
    qint64 elapsedUs = 0;    // from the request's start to its end (or its failure), in microseconds
    qint64 firstByteUs = -1; // from the request sent to the answer's first byte; -1 when none came
    qint64 bodyBytes = -1;   // the body's size as sent: Content-Length, else what came of a whole body; -1 unknown
    bool truncated = false;  // the body was longer than the cap (or could not be saved whole)
    bool saved = false;      // the body went to the request's saveTo file
    IoStatus saveFailure;    // why the body could not be written to saveTo
    QString saveTo;          // the request's saveTo

    bool answered() const { return outcome == FetchOutcome::Answered; }
};

// HTTP and HTTPS over libcurl's multi interface: many transfers on one thread; HTTP/2 over TLS where
// the server offers it (requests to a host go as streams of one connection), HTTP/1.1 otherwise over
// kept-alive connections; DNS answers and TLS sessions shared; connect and transfer timeouts,
// compressed bodies from servers that are not local, and caps on the headers read and the body kept.
// The caller keeps to its own limits on requests in flight. Only http and https are ever spoken,
// redirects included. A plain-HTTP connection that holds bytes no request asked for (an answer that
// went on past its length, a body sent to HEAD) is not reused: the request goes on a new connection.
class Fetcher
{
public:
    Fetcher(const FetchLimits& limits, const QByteArray& userAgent);
    ~Fetcher();
    Fetcher(const Fetcher&) = delete;
    Fetcher& operator=(const Fetcher&) = delete;

    void start(const FetchRequest& request);
    int activeCount() const;

    // Waits at most timeoutMs for network activity or for one of wakeFds (those >= 0) to become
    // readable, then hands every finished transfer to done.
    void poll(int timeoutMs, const std::vector<int>& wakeFds, const std::function<void(FetchResult&&)>& done);

    struct Transfer;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The engine's use of libcurl's global state: set up before the first Fetcher, torn down at exit.
class CurlGlobal
{
public:
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};
