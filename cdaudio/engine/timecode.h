// Conversions between sector counts and the packed time values of the device:
// TMSF positions (byte 0 track, then minutes, seconds, frames within the
// track) and MSF values (byte 0 minutes, then seconds, frames). MSF positions
// count from the start of the program area.
#pragma once
#include <cstdint>
#include <optional>

#include "cdaudio/engine/toc.h"
#include "base/types.h"

namespace cdaudio {

DWORD FramesToMsf(uint32_t frames);
std::optional<uint32_t> MsfToFrames(DWORD msf);  // nullopt when seconds or frames are out of range

DWORD FrameToTmsf(const Toc& toc, uint32_t frame);
// The sector a TMSF value names; nullopt for a track that does not exist or
// an offset past the end of the disc.
std::optional<uint32_t> TmsfToFrame(const Toc& toc, DWORD tmsf);

// Parses "m:s:f" or "m:s" (frames 0); nullopt when malformed.
std::optional<uint32_t> ParseMsfText(const char* text);

}  // namespace cdaudio
