// A program's copy of the drive's state, kept up to date by the state the
// device server pushes (see cdaudio/wire/drive_state.h), so that a status
// query is answered from memory: no round trip, and a stopped drive wakes
// nobody. A playing position is worked out from the monotonic clock between
// the server's corrections, up to the play's end.
//
// The mirror answers only while it can be trusted: it has a state, the
// connection that brings them is open, the last call to the server was
// answered, and a playing drive has been heard of within a few of its
// corrections. Otherwise the caller asks the server itself, which finds a
// server that died or hangs the way any command does.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "cdaudio/wire/drive_state.h"

namespace cdaudio {

class DriveMirror {
public:
    using Clock = std::chrono::steady_clock;

    // A correction of the running play never takes the position back: a
    // sound server heard a little late holds it where it was shown until
    // the sound catches up.
    void Update(const wire::DriveState& state, Clock::time_point now = Clock::now());
    // The connection closed: nothing more will come on it.
    void Lost();
    // Whether the server answered the last call made to it.
    void SetAnswering(bool answering);

    // The answer to a status query in the instance's time format (filled into
    // *answer when the result is 0); nothing when the mirror cannot be trusted.
    std::optional<DWORD> Status(DWORD timeFormat, DWORD flags, const MCI_STATUS_PARMS& params, DWORD* answer,
                                Clock::time_point now = Clock::now()) const;
    // The sector the drive is at by now; nothing when the mirror cannot be trusted.
    std::optional<uint32_t> Position(Clock::time_point now = Clock::now()) const;

private:
    bool TrustedLocked(Clock::time_point now) const;
    uint32_t PositionLocked(Clock::time_point now) const;

    mutable std::mutex mutex_;
    std::optional<wire::DriveState> state_;
    uint32_t shown_ = 0;  // where the running play was shown when its correction came
    bool answering_ = true;
};

}  // namespace cdaudio
