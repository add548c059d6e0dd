#include "names/request_pacer.h"

#include <algorithm>

namespace names {

bool TRequestPacer::WaitTurn(const TLookupBudget& budget, TTime earliest) {
    // Another lookup may take the turn this one waited for: then it waits
    // for the one after.
    for (;;) {
        TTime turn;
        {
            std::lock_guard<std::mutex> hold(Lock);
            turn = LastSent ? std::max(earliest, *LastSent + Interval) : earliest;
            TTime now = budget.Clock().Now();
            if (turn <= now && !budget.Cancelled()) {
                LastSent = now;
                return true;
            }
        }
        if (!budget.WaitUntil(turn)) return false;
    }
}

}  // namespace names
