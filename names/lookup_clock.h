// The time a lookup keeps: the moments its deadline and the MusicBrainz pace
// are counted in, the calendar date an HTTP-date is read against, and the
// waits between requests. The system's clock by default; a test gives its
// own, so that a wait of an hour costs it nothing.
#pragma once
#include <atomic>
#include <chrono>

namespace names {

class TLookupClock {
public:
    using TTime = std::chrono::steady_clock::time_point;
    virtual ~TLookupClock() = default;
    virtual TTime Now() = 0;
    virtual std::chrono::system_clock::time_point Calendar() = 0;
    // Returns at `until`, or sooner with false when `cancel` is set meanwhile.
    virtual bool SleepUntil(TTime until, const std::atomic<bool>* cancel) = 0;
};

TLookupClock& SystemLookupClock();

}  // namespace names
