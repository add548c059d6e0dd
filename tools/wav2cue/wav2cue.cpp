// wav2cue <folder> <out.cue>: makes a CUE/BIN disc image of the folder's WAV
// files (16-bit stereo, 44.1 kHz), one track each in file-name order, with a
// two-second silent pregap before every track but the first.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cdaudio/testing/image_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wav2cue <folder of .wav files> <out.cue>\n");
        return 2;
    }
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], error)) {
        auto ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (entry.is_regular_file() && ext == ".wav") files.push_back(entry.path());
    }
    if (error || files.empty() || files.size() > 99) {
        std::fprintf(stderr, "wav2cue: %s holds %s\n", argv[1], error ? "nothing readable" : files.empty() ? "no .wav files" : "more than 99 .wav files");
        return 1;
    }
    std::sort(files.begin(), files.end());
    std::vector<cdaudio::ImageTrack> tracks;
    std::string why;
    for (const auto& file : files) {
        cdaudio::ImageTrack track;
        if (!cdaudio::ReadWav(file, &track.samples, &why)) {
            std::fprintf(stderr, "wav2cue: %s\n", why.c_str());
            return 1;
        }
        track.pregapFrames = tracks.empty() ? 0 : 150;
        tracks.push_back(std::move(track));
    }
    if (!cdaudio::WriteCueBin(argv[2], tracks, &why)) {
        std::fprintf(stderr, "wav2cue: %s\n", why.c_str());
        return 1;
    }
    std::printf("wav2cue: wrote %zu tracks to %s\n", tracks.size(), argv[2]);
    return 0;
}
