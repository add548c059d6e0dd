// A disc's table of contents in sectors ("frames", 75 to a second). Addresses
// count from the first sector of the program area, so track 1 usually starts
// at 0. A track runs up to the next track's start, which means its length
// includes the next track's pregap, as a drive's table of contents reports it.
#pragma once
#include <cstdint>
#include <vector>

#include "base/msf.h"

namespace cdaudio {

inline constexpr uint32_t kFramesPerSecond = cdtime::FramesPerSecond;
inline constexpr uint32_t kFramesPerMinute = cdtime::FramesPerMinute;
constexpr uint32_t kSamplesPerFrame = 588;   // stereo sample pairs in one audio sector
constexpr uint32_t kBytesPerFrame = 2352;
constexpr uint32_t kSampleRate = 44100;

struct TrackInfo {
    uint32_t start = 0;        // first sector
    uint32_t length = 0;       // sectors up to the next track or the lead-out
    bool audio = true;         // data tracks refuse to play
    bool failsToPlay = false;  // a simulated fault: every play starting here fails
};

struct Toc {
    std::vector<TrackInfo> tracks;  // tracks[0] is track 1

    uint32_t TrackCount() const { return static_cast<uint32_t>(tracks.size()); }
    uint32_t LeadOut() const { return tracks.empty() ? 0 : tracks.back().start + tracks.back().length; }
    uint32_t Length() const { return tracks.empty() ? 0 : LeadOut() - tracks.front().start; }
    // The track (1-based) that holds this sector; the lead-out counts as the
    // end of the last track. 0 when there are no tracks.
    uint32_t TrackAt(uint32_t frame) const;
    bool operator==(const Toc&) const = default;
};

inline bool operator==(const TrackInfo& a, const TrackInfo& b) {
    return a.start == b.start && a.length == b.length && a.audio == b.audio && a.failsToPlay == b.failsToPlay;
}

}  // namespace cdaudio
