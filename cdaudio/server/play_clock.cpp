#include "cdaudio/server/play_clock.h"

#include <algorithm>

#include "cdaudio/engine/toc.h"

namespace cdaudio {

uint64_t PlayClock::Now(uint64_t monotonicMs, const std::optional<HeardCount>& heard) {
    if (!started_) {
        started_ = true;
        nowUs_ = monotonicMs * 1000;
        anchorUs_ = nowUs_;
        anchorMonotonicMs_ = monotonicMs;
    }
    if (heard) {
        if (origin_ != heard->origin) {
            origin_ = heard->origin;
            anchorUs_ = nowUs_;
            anchorFrames_ = heard->frames;
        }
        uint64_t frames = heard->frames > anchorFrames_ ? heard->frames - anchorFrames_ : 0;
        nowUs_ = std::max(nowUs_, anchorUs_ + frames * 1'000'000 / kSampleRate);
    } else {
        if (origin_ || monotonicMs < anchorMonotonicMs_) {
            origin_.reset();
            anchorUs_ = nowUs_;
            anchorMonotonicMs_ = monotonicMs;
        }
        nowUs_ = std::max(nowUs_, anchorUs_ + (monotonicMs - anchorMonotonicMs_) * 1000);
    }
    return nowUs_ / 1000;
}

}  // namespace cdaudio
