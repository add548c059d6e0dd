// Keeps requests to one service at least a minimum interval apart, as the
// MusicBrainz web service asks of every client (one request a second), over
// all the lookups that share it. Safe to share between threads. A turn is
// taken only at the moment its request goes: a lookup that waits and then
// gives up (cancelled, or out of time) leaves the pacer as it found it.
#pragma once
#include <chrono>
#include <mutex>
#include <optional>

#include "names/lookup_budget.h"

namespace names {

class TRequestPacer {
public:
    using TTime = TLookupClock::TTime;
    explicit TRequestPacer(std::chrono::milliseconds interval = std::chrono::seconds(1)) : Interval(interval) {}

    // Waits for a turn no sooner than `earliest` and an interval after the
    // last request sent, and takes it: the caller sends at once. False when
    // the lookup is cancelled meanwhile or the turn would come after its
    // deadline.
    bool WaitTurn(const TLookupBudget& budget, TTime earliest);

private:
    std::chrono::milliseconds Interval;
    std::mutex Lock;
    std::optional<TTime> LastSent;
};

}  // namespace names
