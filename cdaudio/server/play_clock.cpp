#include "cdaudio/server/play_clock.h"

#include <algorithm>

#include "cdaudio/engine/toc.h"

namespace cdaudio {

// Frames heard count up in whole milliseconds begun, so that the last
// sample of a play heard is the millisecond its end falls in: the engine
// ends a play at the first whole millisecond past its length.
uint64_t PlayClock::Now(uint64_t monotonicMs, const std::optional<HeardCount>& heard) {
    if (!started_) {
        started_ = true;
        nowMs_ = anchorMs_ = monotonicMs;
        anchorMonotonicMs_ = monotonicMs;
    }
    if (heard) {
        // A new count began after the last reading (a flush on a command,
        // a new connection), so what it counted all comes after that reading.
        if (origin_ != heard->origin) {
            origin_ = heard->origin;
            anchorMs_ = nowMs_;
        }
        nowMs_ = std::max(nowMs_, anchorMs_ + (heard->frames * 1000 + kSampleRate - 1) / kSampleRate);
    } else {
        if (origin_ || monotonicMs < anchorMonotonicMs_) {
            origin_.reset();
            anchorMs_ = nowMs_;
            anchorMonotonicMs_ = monotonicMs;
        }
        nowMs_ = std::max(nowMs_, anchorMs_ + (monotonicMs - anchorMonotonicMs_));
    }
    return nowMs_;
}

}  // namespace cdaudio
