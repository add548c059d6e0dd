// What one lookup may spend: the time until its deadline and nothing once
// it is cancelled. Every wait and every request of the lookup goes through
// it, so none outlives the lookup.
#pragma once
#include <atomic>
#include <chrono>

#include "names/lookup_clock.h"

namespace names {

class TLookupBudget {
public:
    using TTime = TLookupClock::TTime;
    TLookupBudget(TLookupClock& clock, std::chrono::milliseconds limit, const std::atomic<bool>* cancel)
        : Clock_(&clock), Deadline_(clock.Now() + limit), Cancel_(cancel) {}

    TLookupClock& Clock() const { return *Clock_; }
    const std::atomic<bool>* CancelFlag() const { return Cancel_; }
    bool Cancelled() const { return Cancel_ && Cancel_->load(); }
    // Zero once the deadline has passed.
    std::chrono::milliseconds Left() const;
    // Waits until `until`. False when cancelled meanwhile, and false at once
    // when `until` falls after the deadline: such a wait would only end
    // with nothing to show for it.
    bool WaitUntil(TTime until) const;

private:
    TLookupClock* Clock_;
    TTime Deadline_;
    const std::atomic<bool>* Cancel_;
};

}  // namespace names
