/*
 * Press moves two flags through idle, start set and looping, and Follow, given the drive's
 * position, jumps back to the start once the end is passed.
 */
#include "player/core/pp_repeat.h"

namespace {

// Time order of two TMSF positions: track, then minutes, seconds and frames.
bool IsAfter(DWORD a, DWORD b) {
    // TMSF keeps the track in its lowest byte, so raw values would compare by frame first;
    // reordered, track 2 at 0:05 comes after track 1 at 3:00.
    auto order = [](DWORD v) {
        return (static_cast<uint64_t>(MCI_TMSF_TRACK(v)) << 24) | (MCI_TMSF_MINUTE(v) << 16) |
               (MCI_TMSF_SECOND(v) << 8) | MCI_TMSF_FRAME(v);
    };
    return order(a) > order(b);
}

}  // namespace

bool TPpRepeat::Press(bool playActive, DWORD position) {
    if (!playActive) {
        PpStartSet = false;
        PpActive = false;
    } else if (PpActive) {
        PpActive = false;
        PpStartSet = false;
        ShowStatus("");
        Cd.PlayOn(position);
    } else if (PpStartSet) {
        PpEnd = position;
        PpActive = true;
    } else {
        PpStart = position;
        PpStartSet = true;
        ShowStatus("p-p repeat: got start position");
    }
    return PpActive;
}

void TPpRepeat::Follow(DWORD position) {
    if (PpActive && IsAfter(position, PpEnd)) Cd.PlayFrom(PpStart, 0);
}
