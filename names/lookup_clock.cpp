#include "names/lookup_clock.h"

#include <algorithm>
#include <thread>

namespace names {
namespace {

class TSystemLookupClock final : public TLookupClock {
public:
    TTime Now() override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point Calendar() override { return std::chrono::system_clock::now(); }

    // In short steps, so that a lookup forgotten on a disc change lets go
    // of its thread at once.
    bool SleepUntil(TTime until, const std::atomic<bool>* cancel) override {
        using namespace std::chrono_literals;
        for (TTime now = Now(); now < until; now = Now()) {
            if (cancel && cancel->load()) return false;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, 50ms));
        }
        return !(cancel && cancel->load());
    }
};

}  // namespace

TLookupClock& SystemLookupClock() {
    static TSystemLookupClock clock;
    return clock;
}

}  // namespace names
