// A lookup clock that stands still until the lookup sleeps on it: a sleep
// moves it on to the moment asked for at once, and is written down, so that
// a test sees every wait a lookup made without spending it.
#pragma once
#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

#include "names/lookup_clock.h"

namespace testing_http {

class TManualLookupClock final : public names::TLookupClock {
public:
    // Any fixed moment does; this one reads well in a failure.
    static constexpr TTime Start{std::chrono::hours(1000)};
    // The calendar at Start: Friday, 6 November 2026, 08:49:37 UTC.
    static constexpr std::chrono::sys_seconds CalendarAtStart{
        std::chrono::sys_days{std::chrono::year{2026} / 11 / 6}.time_since_epoch() + std::chrono::hours(8) +
        std::chrono::minutes(49) + std::chrono::seconds(37)};

    TTime Now() override {
        std::lock_guard<std::mutex> hold(Lock);
        return Current;
    }
    std::chrono::system_clock::time_point Calendar() override {
        std::lock_guard<std::mutex> hold(Lock);
        return CalendarAtStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(Current - Start);
    }
    bool SleepUntil(TTime until, const std::atomic<bool>* cancel) override {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Slept.push_back(until);
        }
        if (WhileAsleep) WhileAsleep(until);
        if (cancel && cancel->load()) return false;
        std::lock_guard<std::mutex> hold(Lock);
        Current = std::max(Current, until);
        return true;
    }

    void Advance(std::chrono::steady_clock::duration by) {
        std::lock_guard<std::mutex> hold(Lock);
        Current += by;
    }
    // The moments slept until, in order.
    std::vector<TTime> Sleeps() const {
        std::lock_guard<std::mutex> hold(Lock);
        return Slept;
    }
    // Runs at the start of each sleep (a test cancels the lookup there).
    std::function<void(TTime until)> WhileAsleep;

private:
    mutable std::mutex Lock;
    TTime Current = Start;
    std::vector<TTime> Slept;
};

}  // namespace testing_http
