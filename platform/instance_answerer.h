// The running copy's side of the socket later starts meet it on, without
// the loop that watches it: the loop says what became readable and when,
// and asks which descriptors to watch and when to look again. Time comes in
// from outside, so the limits below are tested without waiting for them.
//
// A caller that never says its line, or many of them, or a descriptor table
// that is full, must neither keep a copy busy nor lock later starts out for
// good: a caller has a short time to speak, only so many are heard at once,
// and accepting pauses for a moment while the descriptors are used up
// instead of being retried at once, over and over.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a later start says, and what it hears once the windows are in front.
inline constexpr std::string_view kRaiseRequest = "raise\n";
inline constexpr std::string_view kRaisedAnswer = "raised\n";
// A line longer than a request is no request.
inline constexpr std::size_t kLongestRequest = 64;

class InstanceAnswerer {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::size_t waiting = 16;                                  // callers heard at once
        Clock::duration patience = std::chrono::seconds(2);        // for a caller to say its line
        Clock::duration acceptPause = std::chrono::milliseconds(250);  // once descriptors ran out
    };

    // listener: a listening, non-blocking socket, still the caller's to
    // close. raise: brings the windows to the front before the answer goes.
    InstanceAnswerer(int listener, std::function<void()> raise, Limits limits);
    ~InstanceAnswerer();  // hangs up on whoever still waits
    InstanceAnswerer(const InstanceAnswerer&) = delete;
    InstanceAnswerer& operator=(const InstanceAnswerer&) = delete;

    // The listener is readable: takes who waits there, of this user only.
    void Accept(Clock::time_point now);
    // A caller's descriptor is readable.
    void Hear(int caller);
    // Hangs up on the callers whose time to speak is over.
    void HangUpOverdue(Clock::time_point now);

    // Whether the listener is worth watching now (not while accepting pauses).
    bool Accepting(Clock::time_point now) const { return now >= acceptPausedUntil_; }
    // The callers' descriptors, to watch for reading.
    std::vector<int> Callers() const;
    // When to look again though nothing became readable: the pause's end
    // or a caller's time running out; none when nobody waits.
    std::optional<Clock::time_point> NextDeadline(Clock::time_point now) const;

private:
    struct TCaller {
        std::string heard;
        Clock::time_point deadline;
    };

    void HangUp(std::map<int, TCaller>::iterator caller);

    int listener_;
    std::function<void()> raise_;
    Limits limits_;
    Clock::time_point acceptPausedUntil_{};
    std::map<int, TCaller> callers_;  // by descriptor
};

}  // namespace platform
