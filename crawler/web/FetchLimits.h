#pragma once

#include <QByteArray>

// Limits of the fetcher that a user may tune on the command line.
struct FetchLimits
{
    int connectTimeoutSeconds = 15;
    int transferTimeoutSeconds = 60;
    // Requests in flight to one host at most (streams of an HTTP/2 connection, or HTTP/1.1
    // connections); each host's window (crawl/OriginQueue) starts lower and grows to it while the
    // host keeps its speed.
    int connectionsPerHost = 16;
    int totalConnections = 64;
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    // The longest wait for a busy host: a Retry-After of a 429 or 503 answer that asks for more is
    // not waited for (the link is reported), and a host's growing backoff stops here.
    int maxRetryAfterSeconds = 60;
    // The least time between an answer from a host and the next request to it; with a delay, a host
    // gets one request at a time. A robots.txt Crawl-delay that is longer counts instead.
    int hostDelayMs = 0;
    // The longest robots.txt Crawl-delay that counts: a longer one counts as this; 0 for none.
    int maxCrawlDelayMs = 30'000;
    // The certificate authorities that HTTPS servers are checked against, in PEM, instead of the
    // system's; empty for the system's.
    QByteArray caCertificates;
};
