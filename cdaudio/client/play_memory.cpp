#include "cdaudio/client/play_memory.h"

#include <algorithm>
#include <numeric>

#include "base/msf.h"

namespace cdaudio {

uint32_t DiscMap::Length() const { return std::accumulate(lengths.begin(), lengths.end(), uint32_t{0}); }

// Where track 1 starts is known only to an MSF instance; two maps that both
// know it must agree on it too.
bool DiscMap::SameDisc(const DiscMap& other) const {
    if (lengths.empty() || lengths != other.lengths) return false;
    return !firstStart || !other.firstStart || *firstStart == *other.firstStart;
}

std::optional<uint32_t> DiscMap::Offset(DWORD timeFormat, DWORD value) const {
    if (!cdtime::MsfInRange(timeFormat == MCI_FORMAT_TMSF ? value >> 8 : value)) return std::nullopt;
    uint32_t offset = 0;
    if (timeFormat == MCI_FORMAT_TMSF) {
        uint32_t track = MCI_TMSF_TRACK(value);
        if (track < 1 || track > lengths.size()) return std::nullopt;
        offset = std::accumulate(lengths.begin(), lengths.begin() + (track - 1), cdtime::TmsfFrames(value));
    } else {
        uint32_t frames = cdtime::MsfToFrames(value);
        if (!firstStart || frames < *firstStart) return std::nullopt;
        offset = frames - *firstStart;
    }
    if (offset > Length()) return std::nullopt;
    return offset;
}

// The end of the disc counts as the end of its last track, as the drive
// shows it.
std::optional<DWORD> DiscMap::Value(DWORD timeFormat, uint32_t offset) const {
    if (lengths.empty() || offset > Length()) return std::nullopt;
    if (timeFormat != MCI_FORMAT_TMSF) {
        if (!firstStart) return std::nullopt;
        return cdtime::FramesToMsf(*firstStart + offset);
    }
    size_t track = 0;
    while (track + 1 < lengths.size() && offset >= lengths[track]) offset -= lengths[track++];
    return cdtime::FramesToTmsf(static_cast<uint8_t>(track + 1), offset);
}

void PlayMemory::Started(int server, UINT instance, const DiscMap& disc, uint32_t start, std::optional<uint32_t> to,
                         std::optional<HWND> notify, Clock::time_point now) {
    current_ = Current{server, instance, disc, false, start, start, now, to, notify};
}

// A paused drive has no play of anyone's left to notify about.
void PlayMemory::Paused(int server, UINT instance, const DiscMap& disc, uint32_t at) {
    current_ = Current{server, instance, disc, true, at, at, {}, std::nullopt, std::nullopt};
}

void PlayMemory::Ended() { current_.reset(); }

void PlayMemory::Closed(UINT instance) {
    if (current_ && current_->instance == instance) current_.reset();
}

// A notification ends the play it is for. The server sends the one for an
// earlier play of this program after its reply to the command that ended
// that play, and before its reply to the next request; the shared drive
// records a new play only once a later reply has come, so by then every
// notification for earlier plays has been through here.
void PlayMemory::Noted(UINT instance, HWND callback) {
    if (current_ && !current_->paused && current_->instance == instance && current_->notify == callback) current_.reset();
}

// A play ends, or someone else pauses or stops the drive: nothing of this
// program's is left to bring back.
void PlayMemory::SawMode(DWORD mode) {
    if (current_ && mode != (current_->paused ? MCI_MODE_PAUSE : MCI_MODE_PLAY)) current_.reset();
}

// A playing position outside the remembered play belongs to another
// program's play. A paused one is taken as where the pause stands.
void PlayMemory::SawPosition(DWORD timeFormat, DWORD value, Clock::time_point now) {
    if (!current_) return;
    auto offset = current_->disc.Offset(timeFormat, value);
    if (!offset) return;
    if (current_->paused) {
        current_->start = current_->seen = *offset;
        return;
    }
    if (*offset < current_->start || *offset > current_->to.value_or(current_->disc.Length())) {
        current_.reset();
        return;
    }
    current_->seen = *offset;
    current_->seenAt = now;
}

// A play goes on from where it was last seen, moved on by the time since;
// one whose end has passed meanwhile plays its last sector, so that it ends
// as it would have, with its notification.
std::optional<PlayMemory::Restore> PlayMemory::ToRestore(int server, const DiscMap& disc, Clock::time_point now) const {
    if (!current_ || current_->server == server || !current_->disc.SameDisc(disc)) return std::nullopt;
    Restore restore{current_->instance, current_->paused, current_->seen, current_->to, current_->notify};
    if (current_->paused) return restore;
    const uint32_t end = current_->to.value_or(disc.Length());
    if (end == 0 || end < current_->start) return std::nullopt;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::max(now - current_->seenAt, Clock::duration{}));
    uint64_t at = current_->seen + static_cast<uint64_t>(elapsed.count()) * cdtime::FramesPerSecond / 1000;
    restore.from = static_cast<uint32_t>(std::min<uint64_t>(at, end - 1));
    restore.from = std::max(restore.from, current_->start);
    return restore;
}

void PlayMemory::Restored(int server, const DiscMap& disc, const Restore& restore, Clock::time_point now) {
    current_ = Current{server, restore.instance, disc, restore.paused, restore.from, restore.from, now, restore.to,
                       restore.paused ? std::nullopt : restore.callback};
}

}  // namespace cdaudio
