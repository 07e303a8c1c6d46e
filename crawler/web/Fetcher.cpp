#include "Fetcher.h"

#include "web/AsciiBytes.h"
#include "web/BlockedAnswer.h"
#include "web/ConnectionSockets.h"
#include "web/LocalAddress.h"
#include "web/MediaType.h"

#include "platform/SecretBytes.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QHash>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

using namespace Qt::StringLiterals;

static_assert(MaxHeaderBytes <= CURL_MAX_HTTP_HEADER, "a header line that libcurl refuses must be over the limit too");

struct Fetcher::Transfer
{
    CURL* easy = nullptr;
    FetchResult result;
    qint64 bodyCap = 0;
    bool bodyOnlyIfHtml = false;
    bool head = false;
    QString saveTo;
    QByteArray host;
    std::unique_ptr<QFile> file; // opened at the first body byte that is saved
    qint64 savedBytes = 0;
    bool mayBeBlocked = false; // the answer's status is one a bot protection answers with
    qsizetype headerBytes = 0; // of every answer the transfer read
    bool inHeaders = true;     // between an answer's status line and the blank line after its headers
    bool headerTooLarge = false;
    qint64 discardedBytes = -1; // of a body read past what is kept, to keep the connection; -1 while none
    ConnectionSockets* sockets = nullptr;
    long connections = 0;           // new connections the transfer made so far
    bool spoiledConnection = false; // the connection it was given held bytes no request asked for
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr; // the request's own headers, when it has any

    ~Transfer();
};

struct Fetcher::Private
{
    CURLM* multi = nullptr;
    CURLSH* share = nullptr; // DNS answers and TLS sessions, for every connection to a host
    FetchLimits limits;
    QByteArray userAgent;
    std::vector<CURL*> idle; // easy handles kept for reuse
    std::unordered_set<Transfer*> running;
    // Hosts by name, and whether the address their last connection went to was local.
    QHash<QByteArray, bool> localHosts;
    // Takes the Accept-Encoding header out of a request while keeping libcurl's decoding on.
    curl_slist* noAcceptEncoding = curl_slist_append(nullptr, "Accept-Encoding:");
    ConnectionSockets sockets;
    int active = 0;
};

static_assert(ReceiveBufferBytes == CURL_MAX_WRITE_SIZE);

Fetcher::Transfer::~Transfer()
{
    // A site's headers may hold secrets: overwritten before the memory goes back.
    for (curl_slist* item = headers; item; item = item->next)
        wipeSecret(item->data, std::strlen(item->data));
    curl_slist_free_all(headers);
}

namespace {

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.chop(1);
    return text;
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Fetcher::Transfer*>(user);
    // Read in place: only the few headers the crawl uses are copied.
    const QByteArrayView line(data, qsizetype(size * count));
    FetchResult& r = transfer->result;
    transfer->headerBytes += line.size();
    if (transfer->headerBytes > MaxHeaderBytes) {
        transfer->headerTooLarge = true;
        return 0; // ends the transfer
    }
    if (line.startsWith("HTTP/")) {
        transfer->inHeaders = true;
        // A new response (after 100 Continue, or after a redirect libcurl followed): start afresh.
        r.contentType.clear();
        r.charset.clear();
        r.location.clear();
        r.retryAfter.clear();
        r.robotsTag.clear();
        r.linkHeader.clear();
        r.markHeaders.clear();
        // "HTTP/1.1 403 Forbidden": the status decides whether the answer's marks are kept.
        const qsizetype space = line.indexOf(' ');
        long status = 0;
        for (qsizetype i = space + 1; space > 0 && i < line.size() && i <= space + 3 && isAsciiDigit(line[i]); ++i)
            status = status * 10 + (line[i] - '0');
        transfer->mayBeBlocked = mayBeBlocked(status);
        return size * count;
    }
    if (line == "\r\n" || line == "\n")
        transfer->inHeaders = false; // the blank line that ends them
    if (transfer->mayBeBlocked && r.markHeaders.size() + line.size() <= BlockedAnswerHeaderBytes)
        r.markHeaders += line;
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return size * count;
    const QByteArrayView name = trimmed(line.first(colon));
    const QByteArrayView value = trimmed(line.sliced(colon + 1));
    if (value.isEmpty())
        return size * count;
    const auto is = [&name](QByteArrayView wanted) { return name.compare(wanted, Qt::CaseInsensitive) == 0; };
    if (is("content-type")) {
        const QList<QByteArray> parts = value.toByteArray().split(';');
        r.contentType = parts.first().trimmed().toLower();
        for (const QByteArray& part : parts.mid(1)) {
            const QByteArray parameter = part.trimmed();
            if (parameter.toLower().startsWith("charset="))
                r.charset = parameter.mid(8).trimmed().replace('"', "").replace('\'', "");
        }
    } else if (is("location")) {
        r.location = value.toByteArray();
    } else if (is("retry-after")) {
        r.retryAfter = value.toByteArray();
    } else if (is("x-robots-tag")) {
        r.robotsTag += (r.robotsTag.isEmpty() ? "" : ",") + value.toByteArray();
    } else if (is("link")) {
        r.linkHeader += (r.linkHeader.isEmpty() ? "" : ",") + value.toByteArray();
    }
    return size * count;
}

// Writes body bytes to the transfer's file; false (and the result marked truncated) when the body
// passes the cap or the file cannot be written, which ends the transfer.
bool saveBody(Fetcher::Transfer& transfer, const char* data, qsizetype bytes)
{
    FetchResult& r = transfer.result;
    if (!transfer.file) {
        transfer.file = std::make_unique<QFile>(transfer.saveTo);
        if (!transfer.file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            r.saveFailure = IoError{transfer.saveTo, transfer.file->errorString()};
            r.truncated = true;
            return false;
        }
        r.saved = true;
    }
    if (transfer.savedBytes + bytes > transfer.bodyCap) {
        r.truncated = true;
        return false;
    }
    if ((r.saveFailure = writeFully(*transfer.file, QByteArrayView(data, bytes)))) {
        r.truncated = true;
        return false;
    }
    transfer.savedBytes += bytes;
    return true;
}

// The rest of a body that is not wanted is read and dropped when it is small, so that an HTTP/1.1
// connection stays open for the next request (ending the transfer would close it, and a new one costs
// two or three round trips); false, which ends the transfer, past DiscardBytes. An HTTP/2 stream is
// ended at once: its connection stays open whatever happens to the stream.
constexpr qint64 DiscardBytes = 256 * 1024;

bool keepsConnection(Fetcher::Transfer& transfer, qint64 bytes)
{
    long version = 0;
    if (curl_easy_getinfo(transfer.easy, CURLINFO_HTTP_VERSION, &version) != CURLE_OK ||
        version >= CURL_HTTP_VERSION_2_0)
        return false;
    transfer.discardedBytes += bytes;
    curl_off_t length = -1; // the whole body's, when announced: one too large is not read at all
    if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
        length - transfer.result.body.size() - transfer.savedBytes > DiscardBytes)
        return false;
    return transfer.discardedBytes <= DiscardBytes;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Fetcher::Transfer*>(user);
    const qsizetype bytes = qsizetype(size * count);
    FetchResult& r = transfer->result;
    const bool html = isHtmlMediaType(r.contentType);
    const bool toFile = !transfer->saveTo.isEmpty() && !html;
    if (toFile && !transfer->mayBeBlocked)
        return saveBody(*transfer, data, bytes) ? size * count : 0;
    qint64 cap = (transfer->bodyOnlyIfHtml && !html) || toFile ? 0 : transfer->bodyCap;
    if (transfer->mayBeBlocked)
        cap = qMax(cap, qint64(BlockedAnswerBodyBytes)); // the start of a possible challenge page, not a copy
    if (r.body.isEmpty() && cap > 0) {
        // One buffer of the announced size, rather than one that grows and is copied as bytes come.
        curl_off_t length = -1;
        if (curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            r.body.reserve(qsizetype(qMin<qint64>(qint64(length), cap)));
    }
    if (transfer->discardedBytes >= 0)
        return keepsConnection(*transfer, bytes) ? size * count : 0;
    const qint64 room = cap - r.body.size();
    if (bytes > room) {
        r.body.append(data, qsizetype(qMax<qint64>(room, 0)));
        r.truncated = true;
        transfer->discardedBytes = 0;
        return keepsConnection(*transfer, bytes - qMax<qint64>(room, 0)) ? size * count : 0;
    }
    r.body.append(data, bytes);
    return size * count;
}

// Called when the transfer has its connection, before its request goes out. A reused connection that
// is readable holds bytes no request asked for (the rest of an answer that went on past its length, a
// body sent to HEAD), or the server closed it: a request sent on it would read them as its answer.
// The transfer ends here, and poll() starts it again on a new connection. A new connection is not
// looked at: what it holds is the answer.
int onConnectionReady(void* user, char* primaryIp, char* localIp, int primaryPort, int localPort)
{
    auto* transfer = static_cast<Fetcher::Transfer*>(user);
    long connections = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_NUM_CONNECTS, &connections);
    if (connections > transfer->connections) {
        transfer->connections = connections;
        return CURL_PREREQFUNC_OK;
    }
    if (!transfer->sockets->holdsUnreadBytes(localIp, localPort, primaryIp, primaryPort))
        return CURL_PREREQFUNC_OK;
    transfer->spoiledConnection = true;
    return CURL_PREREQFUNC_ABORT;
}

FetchOutcome outcomeOf(const Fetcher::Transfer& transfer, CURLcode code, long status)
{
    if (code == CURLE_OK || transfer.result.truncated)
        return FetchOutcome::Answered;
    // libcurl refuses a header line longer than its limit as if memory had run out.
    if (transfer.headerTooLarge || (code == CURLE_OUT_OF_MEMORY && transfer.inHeaders))
        return FetchOutcome::HeaderTooLarge;
    if ((code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT) && status >= 300 && status < 400)
        return FetchOutcome::RedirectNotFollowed;
    switch (code) {
    case CURLE_TOO_MANY_REDIRECTS:
        return FetchOutcome::TooManyRedirects;
    case CURLE_OPERATION_TIMEDOUT:
        return FetchOutcome::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return FetchOutcome::TlsFailure;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return FetchOutcome::Unreachable;
    case CURLE_GOT_NOTHING:  // the connection closed before an answer
    case CURLE_SEND_ERROR:   // reset while sending
    case CURLE_RECV_ERROR:   // reset while receiving
    case CURLE_PARTIAL_FILE: // the answer ended short of its length
        return FetchOutcome::Dropped;
    default:
        return FetchOutcome::OtherFailure;
    }
}

// How long the transfer took, and the body's size: as the server announced it, else as it came when
// it came whole.
void noteTimeAndSize(Fetcher::Transfer& transfer, FetchResult& result)
{
    curl_off_t value = 0;
    if (curl_easy_getinfo(transfer.easy, CURLINFO_TOTAL_TIME_T, &value) == CURLE_OK)
        result.elapsedUs = qint64(value);
    // The server's time to answer and one round trip, whatever the body's size: a sign of its load.
    curl_off_t sent = 0;
    if (result.outcome == FetchOutcome::Answered &&
        curl_easy_getinfo(transfer.easy, CURLINFO_PRETRANSFER_TIME_T, &sent) == CURLE_OK &&
        curl_easy_getinfo(transfer.easy, CURLINFO_STARTTRANSFER_TIME_T, &value) == CURLE_OK && value >= sent)
        result.firstByteUs = qint64(value - sent);
    if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &value) == CURLE_OK && value >= 0)
        result.bodyBytes = qint64(value);
    else if (!transfer.head && result.outcome == FetchOutcome::Answered && !result.truncated &&
             curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_DOWNLOAD_T, &value) == CURLE_OK)
        result.bodyBytes = qint64(value);
}

} // namespace

CurlGlobal::CurlGlobal()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlGlobal::~CurlGlobal()
{
    curl_global_cleanup();
}

Fetcher::Fetcher(const FetchLimits& limits, const QByteArray& userAgent) : d(std::make_unique<Private>())
{
    d->limits = limits;
    d->userAgent = userAgent;
    d->multi = curl_multi_init();
    // The crawler keeps to the per-host and total limits itself, so no transfer waits inside libcurl.
    // Requests to an HTTP/2 server go as streams of one connection.
    curl_multi_setopt(d->multi, CURLMOPT_MAXCONNECTS, long(limits.totalConnections));
    curl_multi_setopt(d->multi, CURLMOPT_PIPELINING, long(CURLPIPE_MULTIPLEX));
    d->share = curl_share_init();
    curl_share_setopt(d->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(d->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

Fetcher::~Fetcher()
{
    for (Transfer* transfer : d->running) {
        curl_multi_remove_handle(d->multi, transfer->easy);
        curl_easy_cleanup(transfer->easy);
        delete transfer;
    }
    for (CURL* easy : d->idle)
        curl_easy_cleanup(easy);
    curl_multi_cleanup(d->multi);
    curl_share_cleanup(d->share);
    curl_slist_free_all(d->noAcceptEncoding);
}

int Fetcher::activeCount() const
{
    return d->active;
}

void Fetcher::start(const FetchRequest& request)
{
    CURL* easy = nullptr;
    if (d->idle.empty()) {
        easy = curl_easy_init();
    } else {
        easy = d->idle.back();
        d->idle.pop_back();
        curl_easy_reset(easy);
    }
    auto* transfer = new Transfer;
    transfer->easy = easy;
    transfer->result.tag = request.tag;
    transfer->bodyCap = request.bodyCap;
    transfer->bodyOnlyIfHtml = request.bodyOnlyIfHtml;
    transfer->head = request.head;
    transfer->saveTo = request.saveTo;
    transfer->result.saveTo = request.saveTo;
    transfer->sockets = &d->sockets;

    curl_easy_setopt(easy, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(request.maxRedirects));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, d->userAgent.constData());
    // Compression pays where the network is slower than compressing and inflating: a remote server's
    // HTML shrinks four to five times. From a server on this machine or the local network it costs
    // more than it saves (nginx spent 270 ms compressing the python documentation, and the engine
    // 165 ms inflating it, to save a copy through memory), so it is not asked for there.
    transfer->host = hostOfUrl(request.url);
    // Either way a body the server compresses unasked is inflated, within the same body cap.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    const bool local = isLocalAddress(transfer->host) || d->localHosts.value(transfer->host, false);
    if (request.access && !request.access->headers.isEmpty()) {
        if (local)
            transfer->headers = curl_slist_append(transfer->headers, "Accept-Encoding:");
        for (const QByteArray& header : request.access->headers)
            transfer->headers = curl_slist_append(transfer->headers, header.constData());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    } else if (local) {
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, d->noAcceptEncoding);
    }
    if (!request.cookies.isEmpty())
        curl_easy_setopt(easy, CURLOPT_COOKIE, request.cookies.constData());
    if (request.access && !request.access->user.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.access->user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.access->password.constData());
        const long method = request.access->auth == AccessGrant::Auth::Basic    ? CURLAUTH_BASIC
                            : request.access->auth == AccessGrant::Auth::Digest ? CURLAUTH_DIGEST
                                                                                : CURLAUTH_ANY;
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, method);
    }
    // libcurl sends a request's own headers and cookies on to wherever a redirect it follows leads, so
    // a request that carries them follows none: the crawl follows redirects itself, URL by URL.
    if (transfer->headers || !request.cookies.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 0L);
    }
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(d->limits.connectTimeoutSeconds));
    const int timeout = request.timeoutSeconds > 0 ? qMin(request.timeoutSeconds, d->limits.transferTimeoutSeconds)
                                                   : d->limits.transferTimeoutSeconds;
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, long(timeout));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // HTTP/2 where a TLS server offers it, HTTP/1.1 otherwise (never HTTP/2 in the clear). A request
    // waits for a connection being opened to the host rather than opening one of its own, so that
    // it can go as a stream of that one.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
    curl_easy_setopt(easy, CURLOPT_SHARE, d->share);
    if (!d->limits.caCertificates.isEmpty()) {
        curl_blob authorities{const_cast<char*>(d->limits.caCertificates.constData()),
                              size_t(d->limits.caCertificates.size()), CURL_BLOB_NOCOPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &authorities);
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    // Stray bytes on a kept-alive connection are looked for in plain HTTP/1.1 only: over TLS the
    // socket also carries the protocol's own records (session tickets, HTTP/2's frames of other
    // streams), so that bytes there say nothing of the connection's answers.
    if (request.url.startsWith("http:")) {
        d->sockets.watch(easy);
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, onConnectionReady);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, transfer);
    }
    if (request.head)
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_multi_add_handle(d->multi, easy);
    d->running.insert(transfer);
    ++d->active;
}

void Fetcher::poll(int timeoutMs, const std::vector<int>& wakeFds, const std::function<void(FetchResult&&)>& done)
{
    std::vector<curl_waitfd> wake;
    for (const int fd : wakeFds) {
        if (fd >= 0)
            wake.push_back({fd, CURL_WAIT_POLLIN, 0});
    }
    int running = 0;
    curl_multi_perform(d->multi, &running);
    // Wait only when no transfer has finished yet: one that finished in this perform would otherwise
    // sit out the whole timeout. curl_multi_wait, not curl_multi_poll: with libcurl 7.88, transfers
    // added while a kept-alive connection changes hands can sit in curl_multi_poll until its timeout.
    if (running >= d->active) {
        curl_multi_wait(d->multi, wake.data(), unsigned(wake.size()), timeoutMs, nullptr);
        curl_multi_perform(d->multi, &running);
    }

    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(d->multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        if (transfer->spoiledConnection) {
            // Ended before its request went out (onConnectionReady): again, on a connection of its own.
            curl_multi_remove_handle(d->multi, easy);
            transfer->spoiledConnection = false;
            transfer->error[0] = 0;
            curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
            curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, nullptr); // new connections only: nothing to look at
            curl_multi_add_handle(d->multi, easy);
            continue;
        }
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        const CURLcode code = message->data.result;
        const FetchOutcome outcome = outcomeOf(*transfer, code, status);
        FetchResult result = std::move(transfer->result);
        if (transfer->file && !result.saveFailure)
            result.saveFailure = writeFully(*transfer->file, {}, true); // what the file still buffers
        result.outcome = outcome;
        if (outcome == FetchOutcome::HeaderTooLarge)
            result.transportError =
                u"the answer's headers are larger than "_s + QString::number(MaxHeaderBytes / 1024) + u" KiB";
        else if (code != CURLE_OK)
            result.transportError = QString::fromUtf8(transfer->error[0] ? transfer->error : curl_easy_strerror(code));
        result.status = status;
        noteTimeAndSize(*transfer, result);
        const char* address = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &address) == CURLE_OK && address && *address)
            d->localHosts.insert(transfer->host, isLocalAddress(address));
        curl_multi_remove_handle(d->multi, easy);
        d->idle.push_back(easy);
        d->running.erase(transfer);
        delete transfer;
        --d->active;
        done(std::move(result));
    }
}
