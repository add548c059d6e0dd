// One HTTP GET with the limits every request to a names service keeps: a
// time limit, a body size limit, a few redirects at most (never from https
// down to plain http), TLS certificates checked. Blocks until done.
#pragma once
#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace names {

struct THttpRequest {
    std::string Url;
    std::string UserAgent;
    std::chrono::milliseconds TimeLimit{10000};
    std::size_t MaxBodySize = 2 * 1024 * 1024;
    long MaxRedirects = 3;
    // Set from another thread to give up at once (the program is closing).
    const std::atomic<bool>* Cancel = nullptr;
};

struct THttpReply {
    enum class TOutcome { Done, Failed, TimedOut, TooLarge, Cancelled };
    TOutcome Outcome = TOutcome::Failed;
    long Status = 0;                     // the HTTP status when Done
    std::string Body;                    // the whole body when Done
    std::string RetryAfter;              // the last response's Retry-After as sent, empty without one
    std::string Error;                   // what went wrong otherwise
};

THttpReply HttpGet(const THttpRequest& request);

// Text for a query string: letters, digits and "-._~" as they are, a space
// as "+", every other byte as %XX.
std::string FormEscape(const std::string& text);

// The moment an HTTP-date names, in any of the three forms a recipient must
// read (as libcurl reads them); nothing for anything else.
std::optional<std::time_t> ReadHttpDate(const std::string& text);

}  // namespace names
