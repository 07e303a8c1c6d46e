#pragma once

#include <QtGlobal>

// How a transfer of the fetcher ended, in the fetcher's own words: what the crawl needs to tell one
// failure from another, with no library's codes in it. The library's own text for a failure travels
// beside it (FetchResult::transportError) for the log and the reports.
enum class FetchOutcome : quint8
{
    Answered,            // an answer came (its body may have been cut: see FetchResult::truncated)
    TimedOut,            // no answer, or no whole answer, within the transfer's time
    TlsFailure,          // the TLS handshake failed, or the server's certificate was refused
    Unreachable,         // the host's name could not be resolved, or no connection could be made
    Dropped,             // the connection closed or was reset before the answer was whole
    HeaderTooLarge,      // the answer's headers passed MaxHeaderBytes (web/Fetcher)
    TooManyRedirects,    // the redirects that the fetcher follows went past the request's maxRedirects
    RedirectNotFollowed, // one of those redirects led to an address that is not an http or https URL
    OtherFailure,        // any other failure
};
