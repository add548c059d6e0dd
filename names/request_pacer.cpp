#include "names/request_pacer.h"

#include <algorithm>
#include <thread>

namespace names {

bool SleepUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>* cancel) {
    using namespace std::chrono_literals;
    while (std::chrono::steady_clock::now() < until) {
        if (cancel && cancel->load()) return false;
        auto left = until - std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, 50ms));
    }
    return !(cancel && cancel->load());
}

bool TRequestPacer::WaitTurn(const std::atomic<bool>* cancel, std::chrono::milliseconds extra) {
    TClock::time_point turn;
    {
        std::lock_guard<std::mutex> hold(Lock);
        turn = std::max(Next, TClock::now() + extra);
        Next = turn + Interval;
    }
    return SleepUntil(turn, cancel);
}

}  // namespace names
