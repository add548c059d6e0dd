// Keeps requests to one service at least a minimum interval apart, as the
// MusicBrainz web service asks of every client (one request a second). Safe
// to share between threads; a wait ends early when the lookup is cancelled.
#pragma once
#include <atomic>
#include <chrono>
#include <mutex>

namespace names {

class TRequestPacer {
public:
    explicit TRequestPacer(std::chrono::milliseconds interval = std::chrono::seconds(1)) : Interval(interval) {}

    // Waits until the next request may go, at least `extra` from now, and
    // books that moment; false when cancelled while waiting.
    bool WaitTurn(const std::atomic<bool>* cancel, std::chrono::milliseconds extra = std::chrono::milliseconds(0));

private:
    using TClock = std::chrono::steady_clock;
    std::chrono::milliseconds Interval;
    std::mutex Lock;
    TClock::time_point Next{};
};

// Sleeps in short steps until the moment, or until cancel is set (false).
bool SleepUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>* cancel);

}  // namespace names
