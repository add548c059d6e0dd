/*
 * Measures the lookup's remaining time and refuses waits that would end after it.
 */
#include "names/lookup_budget.h"

namespace names {

std::chrono::milliseconds TLookupBudget::Left() const {
    TTime now = Clock_->Now();
    if (now >= Deadline_) return std::chrono::milliseconds(0);
    // Truncates: less than a millisecond left reads as zero.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Deadline_ - now);
}

bool TLookupBudget::WaitUntil(TTime until) const {
    if (Cancelled() || until > Deadline_) return false;
    if (until <= Clock_->Now()) return true;
    return Clock_->SleepUntil(until, Cancel_);
}

}  // namespace names
