// The time the engine plays by. While the output has a clock of its own (a
// sound server playing), the time moves by what was heard, so the position,
// the displays and the end of a play follow the sound, whatever the rate
// the sound device really runs at. Without one (no sound, a file, or the
// sound server gone for a while) the monotonic clock moves it. A change of
// source, or a count that starts again, moves the time not at all: it goes
// on from where it was.
#pragma once
#include <cstdint>
#include <optional>

#include "cdaudio/server/audio_output.h"

namespace cdaudio {

class PlayClock {
public:
    // Milliseconds; never goes back.
    uint64_t Now(uint64_t monotonicMs, const std::optional<HeardCount>& heard);
    // Moves the time on at once: a play that goes on from the start of the
    // sector its sound is inside catches up with the sound.
    void Skip(uint64_t ms) {
        nowMs_ += ms;
        anchorMs_ += ms;
    }
    // Whether the output's clock led at the last call.
    bool HeardLeads() const { return origin_.has_value(); }

private:
    bool started_ = false;
    uint64_t nowMs_ = 0;
    // The time, and the source's reading, when it was last anchored to it.
    uint64_t anchorMs_ = 0;
    uint64_t anchorMonotonicMs_ = 0;
    std::optional<uint64_t> origin_;  // the heard count's, while it leads
};

}  // namespace cdaudio
