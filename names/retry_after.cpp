#include "names/retry_after.h"

#include <ctime>
#include <string>

#include "names/http_get.h"

namespace names {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Counted up to the cap and no further, so that no number of digits
// overflows.
std::chrono::seconds DeltaSeconds(std::string_view digits) {
    long long seconds = 0;
    for (char c : digits) {
        seconds = seconds * 10 + (c - '0');
        if (seconds >= MaxRetryAfter.count()) return MaxRetryAfter;
    }
    return std::chrono::seconds(seconds);
}

}  // namespace

std::optional<std::chrono::seconds> ReadRetryAfter(std::string_view value, std::chrono::system_clock::time_point now) {
    value = Trimmed(value);
    if (AllDigits(value)) return DeltaSeconds(value);
    std::optional<std::time_t> date = ReadHttpDate(std::string(value));
    if (!date) return std::nullopt;
    std::time_t today = std::chrono::system_clock::to_time_t(now);
    if (*date <= today) return std::chrono::seconds(0);
    // Both are seconds of the calendar and the date is the later: the
    // difference is positive and fits.
    std::time_t ahead = *date - today;
    if (ahead >= MaxRetryAfter.count()) return MaxRetryAfter;
    return std::chrono::seconds(ahead);
}

}  // namespace names
