// A disc's table of contents as CDDB counts it, and the disc id computed
// from it. Offsets are in frames (75 to a second) from the very start of the
// disc, so they include the 150 frames of the lead-in: a first track that
// starts at the beginning of the program area has offset 150.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/msf.h"

namespace cddb {

using cdtime::FramesPerSecond;
constexpr std::uint32_t LeadInFrames = 150;
constexpr std::size_t MaxTracks = 99;

struct TToc {
    std::vector<std::uint32_t> Offsets;  // Offsets[0] is track 1
    std::uint32_t LeadOut = 0;

    // Tracks in order, 1 to 99 of them, each before the lead-out.
    bool Valid() const;
    friend bool operator==(const TToc&, const TToc&) = default;
};

// The 32-bit id: the sum of the digit sums of every track's start in whole
// seconds, modulo 255, in the top byte; the disc's playing time in whole
// seconds (lead-out minus first track) in the middle 16 bits; the number of
// tracks in the low byte.
std::uint32_t DiscId(const TToc& toc);

// The id as CDDB writes it and names its files: 8 lower-case hex digits.
std::string DiscIdText(std::uint32_t id);

// "Disc length: N seconds" of an xmcd file: the lead-out in whole seconds.
inline std::uint32_t DiscSeconds(const TToc& toc) { return toc.LeadOut / FramesPerSecond; }

}  // namespace cddb
