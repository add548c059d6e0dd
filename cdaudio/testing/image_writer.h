// Writes a CUE/BIN disc image from tracks of 16-bit stereo samples at
// 44.1 kHz: little-endian raw sectors, each track padded with silence to a
// whole sector, optionally preceded by a silent pregap (INDEX 00), which a
// drive's table of contents counts into the previous track.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cdaudio/engine/cd_text.h"

namespace cdaudio {

struct ImageTrack {
    std::vector<int16_t> samples;  // interleaved left, right
    uint32_t pregapFrames = 0;     // silent sectors before INDEX 01 (not for track 1)
    std::string title;             // its TITLE line, none when empty
};

// Writes <base>.cue and <base>.bin; false and `error` on failure. The disc's
// title and performer, and each track's title, become the sheet's TITLE and
// PERFORMER lines, written in UTF-8.
bool WriteCueBin(const std::filesystem::path& cuePath, const std::vector<ImageTrack>& tracks, std::string* error,
                 const CdTextFields& disc = {});

// Reads a 16-bit stereo 44.1 kHz PCM WAV file (through libsndfile).
bool ReadWav(const std::filesystem::path& path, std::vector<int16_t>* samples, std::string* error);

}  // namespace cdaudio
