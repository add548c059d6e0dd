// The CD's clock: 75 frames (sectors) to a second, and the packed time
// values the drive speaks. An MSF value holds minutes in byte 0, then
// seconds and frames; a TMSF position holds the track in byte 0, then the
// minutes, seconds and frames within that track. Plain arithmetic, for the
// device, the title files and the programs alike.
#pragma once
#include <cstdint>

namespace cdtime {

inline constexpr std::uint32_t FramesPerSecond = 75;
inline constexpr std::uint32_t FramesPerMinute = 60 * FramesPerSecond;

constexpr std::uint32_t MsfToFrames(std::uint32_t msf) {
    return (msf & 0xFF) * FramesPerMinute + (msf >> 8 & 0xFF) * FramesPerSecond + (msf >> 16 & 0xFF);
}

// Seconds below 60 and frames below 75: anything else names no time.
constexpr bool MsfInRange(std::uint32_t msf) { return (msf >> 8 & 0xFF) < 60 && (msf >> 16 & 0xFF) < FramesPerSecond; }

// Minutes stop at 255, the most a byte holds.
constexpr std::uint32_t FramesToMsf(std::uint32_t frames) {
    std::uint32_t minutes = frames / FramesPerMinute;
    if (minutes > 255) minutes = 255;
    return minutes | (frames / FramesPerSecond % 60) << 8 | (frames % FramesPerSecond) << 16;
}

// The frames a TMSF position lies into its track, and back.
constexpr std::uint32_t TmsfFrames(std::uint32_t tmsf) { return MsfToFrames(tmsf >> 8); }
constexpr std::uint32_t FramesToTmsf(std::uint8_t track, std::uint32_t frames) { return track | FramesToMsf(frames) << 8; }

}  // namespace cdtime
