// A small disc of noise, and writers that store it the ways ripping tools
// do: one BIN (either byte order), one WAVE or FLAC file, or a file per track
// with the gaps appended to the track before, prepended to their own track,
// or left out (PREGAP). Every way stores the same disc, so a reader must
// give the same table of contents and the same samples for all of them.
#pragma once
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cdaudio/engine/toc.h"

namespace cdaudio::testing {

using Samples = std::vector<int16_t>;

inline Samples Noise(uint32_t sectors, uint32_t seed) {
    std::mt19937 rng(seed);
    Samples samples(static_cast<size_t>(sectors) * kSamplesPerFrame * 2);
    for (auto& s : samples) s = static_cast<int16_t>(rng());
    return samples;
}

inline std::string Msf(uint32_t frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / kFramesPerMinute, frames / kFramesPerSecond % 60,
                  frames % kFramesPerSecond);
    return text;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string RawBytes(const Samples& samples, bool bigEndian) {
    std::string bytes(samples.size() * 2, '\0');
    for (size_t i = 0; i < samples.size(); ++i) {
        auto v = static_cast<uint16_t>(samples[i]);
        bytes[i * 2 + (bigEndian ? 1 : 0)] = static_cast<char>(v & 0xFF);
        bytes[i * 2 + (bigEndian ? 0 : 1)] = static_cast<char>(v >> 8);
    }
    return bytes;
}

// Writes interleaved samples through libsndfile; format as SF_FORMAT_*.
inline bool WriteSoundFile(const std::filesystem::path& path, const Samples& samples, int format, int channels = 2,
                           int rate = 44100) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}

struct NoiseDisc {
    struct Track {
        uint32_t gap;  // sectors of pregap before INDEX 01 (0 for track 1)
        Samples gapAudio, audio;
    };
    std::vector<Track> tracks;

    static NoiseDisc Make(std::initializer_list<std::pair<uint32_t, uint32_t>> gapsAndLengths, bool eightBit = false) {
        NoiseDisc disc;
        uint32_t seed = 1;
        for (auto [gap, length] : gapsAndLengths) {
            Track track{gap, Noise(gap, seed++), Noise(length, seed++)};
            if (eightBit)
                for (auto* part : {&track.gapAudio, &track.audio})
                    for (auto& s : *part) s = static_cast<int16_t>(s & 0xFF00);
            disc.tracks.push_back(std::move(track));
        }
        return disc;
    }

    Toc ExpectedToc() const {
        Toc toc;
        uint32_t at = 0;
        for (const auto& t : tracks) {
            at += t.gap;
            if (!toc.tracks.empty()) toc.tracks.back().length = at - toc.tracks.back().start;
            toc.tracks.push_back({at, 0, true, false});
            at += Sectors(t.audio);
        }
        toc.tracks.back().length = at - toc.tracks.back().start;
        return toc;
    }
    // The disc's samples from sector 0 to the lead-out; silentGaps for sheets whose gaps no file holds.
    Samples Expected(bool silentGaps = false) const {
        Samples all;
        for (const auto& t : tracks) {
            if (silentGaps) all.resize(all.size() + t.gapAudio.size(), 0);
            else all.insert(all.end(), t.gapAudio.begin(), t.gapAudio.end());
            all.insert(all.end(), t.audio.begin(), t.audio.end());
        }
        return all;
    }
    static uint32_t Sectors(const Samples& s) { return static_cast<uint32_t>(s.size() / (kSamplesPerFrame * 2)); }

    // One file for the disc, indexes counted through it.
    std::string SingleFileIndexes() const {
        std::string cue;
        uint32_t at = 0;
        for (size_t i = 0; i < tracks.size(); ++i) {
            cue += "  TRACK " + Two(i + 1) + " AUDIO\n";
            if (tracks[i].gap) cue += "    INDEX 00 " + Msf(at) + "\n";
            at += tracks[i].gap;
            cue += "    INDEX 01 " + Msf(at) + "\n";
            at += Sectors(tracks[i].audio);
        }
        return cue;
    }
    static std::string Two(size_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }
};

}  // namespace cdaudio::testing
