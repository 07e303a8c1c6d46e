#pragma once

#include <QtGlobal>

// Limits of the fetcher that a user may tune on the command line.
struct FetchLimits
{
    int connectTimeoutSeconds = 15;
    int transferTimeoutSeconds = 60;
    int connectionsPerHost = 4;
    int totalConnections = 16;
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    // The longest Retry-After the engine waits for before one retry of a 429 answer.
    int maxRetryAfterSeconds = 60;
};
