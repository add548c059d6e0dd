// A busy service's Retry-After: how long it asks the client to wait before
// asking again, as a number of seconds or as an HTTP-date (RFC 9110 10.2.3).
#pragma once
#include <chrono>
#include <optional>
#include <string_view>

namespace names {

// Any longer wait is taken as this long: a lookup gives up on a wait past
// its deadline anyway, and a moment this far ahead can be counted to
// without overflow.
constexpr std::chrono::seconds MaxRetryAfter = std::chrono::hours(24);

// The wait the header's value asks for, at the calendar time `now`: zero for
// a date already past, at most MaxRetryAfter; nothing when the value is
// neither a number of seconds nor a date.
std::optional<std::chrono::seconds> ReadRetryAfter(std::string_view value, std::chrono::system_clock::time_point now);

}  // namespace names
