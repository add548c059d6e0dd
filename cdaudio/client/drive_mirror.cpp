#include "cdaudio/client/drive_mirror.h"

#include <algorithm>

#include "cdaudio/engine/status_answer.h"

namespace cdaudio {
namespace {

// A playing drive is set right once a second; one not heard of for this
// long is taken for a server that no longer runs its loop.
constexpr int64_t kPlayingSilenceMs = 3'000;

// How long ago the state was true; 0 for a moment still to come. Reckoned
// in milliseconds first, so that no moment can overflow it.
int64_t SinceUs(const wire::DriveState& state, DriveMirror::Clock::time_point now) {
    using namespace std::chrono;
    const int64_t nowUs = std::max<int64_t>(duration_cast<microseconds>(now.time_since_epoch()).count(), 0);
    const uint64_t nowMs = static_cast<uint64_t>(nowUs) / 1000;
    if (state.atMs > nowMs) return 0;
    const uint64_t sinceMs = std::min<uint64_t>(nowMs - state.atMs, uint64_t{1} << 40);
    return static_cast<int64_t>(sinceMs * 1000) + nowUs % 1000;
}

}  // namespace

void DriveMirror::Update(const wire::DriveState& state, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const bool correction = state_ && state_->mode == MCI_MODE_PLAY && state.mode == MCI_MODE_PLAY &&
                            state.play == state_->play && state.toc == state_->toc;
    shown_ = correction ? PositionLocked(now) : 0;
    state_ = state;
}

void DriveMirror::Lost() {
    std::lock_guard lock(mutex_);
    state_.reset();
}

void DriveMirror::SetAnswering(bool answering) {
    std::lock_guard lock(mutex_);
    answering_ = answering;
}

bool DriveMirror::TrustedLocked(Clock::time_point now) const {
    if (!state_ || !answering_) return false;
    return state_->mode != MCI_MODE_PLAY || SinceUs(*state_, now) <= kPlayingSilenceMs * 1000;
}

// The play's time went on from where the server last saw it, at 75 sectors a
// second, the way the server's own clock moves it.
uint32_t DriveMirror::PositionLocked(Clock::time_point now) const {
    const wire::DriveState& state = *state_;
    if (state.mode != MCI_MODE_PLAY) return state.position;
    int64_t us = SinceUs(state, now) + state.intoSectorUs;
    uint64_t frames = static_cast<uint64_t>(us) * kFramesPerSecond / 1'000'000;
    uint64_t position = std::max<uint64_t>(state.position + frames, shown_);
    return static_cast<uint32_t>(std::min<uint64_t>(position, std::max(state.playEnd, state.position)));
}

std::optional<DWORD> DriveMirror::Status(DWORD timeFormat, DWORD flags, const MCI_STATUS_PARMS& params, DWORD* answer,
                                         Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    if (!TrustedLocked(now)) return std::nullopt;
    return AnswerStatus({state_->mode, state_->discReady, state_->toc, PositionLocked(now)}, timeFormat, flags, params,
                        answer);
}

std::optional<uint32_t> DriveMirror::Position(Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    if (!TrustedLocked(now)) return std::nullopt;
    return PositionLocked(now);
}

}  // namespace cdaudio
