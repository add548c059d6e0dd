// Feeds arbitrary bytes to the reader of a busy service's Retry-After: any
// wait it gives lies between none and the longest one kept.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "names/retry_after.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view value(reinterpret_cast<const char*>(data), size);
    const auto now = std::chrono::sys_days{std::chrono::year{2026} / 11 / 6};
    if (auto wait = names::ReadRetryAfter(value, now))
        if (*wait < std::chrono::seconds(0) || *wait > names::MaxRetryAfter) __builtin_trap();
    return 0;
}
