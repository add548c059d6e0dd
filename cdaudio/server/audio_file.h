// The files a disc image is made of, read as 16-bit stereo samples at
// 44.1 kHz: raw sectors (a BIN, little- or big-endian) read directly, and
// WAVE, FLAC and AIFF files decoded through libsndfile, which checks their
// format. Only regular files are opened, so a name that turns out to be a
// FIFO or a device cannot block or feed the reader.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "cdaudio/server/cue_sheet.h"

namespace cdaudio {

// Opens a regular file for reading without waiting on it; -1 and `error`
// (a sentence without the file's name) otherwise.
int OpenRegularFile(const std::filesystem::path& path, std::string* error);

class AudioFile {
public:
    virtual ~AudioFile() = default;
    // The file's audio in bytes; a decoded file counts 4 bytes a sample frame.
    virtual uint64_t Bytes() const = 0;
    // Fills `sectors` sectors of samples, taking one every `sectorBytes`
    // bytes from byte `offset` on (a decoded file always has 2352). What
    // lies past the end is silence; false when some of what the file should
    // hold could not be read.
    virtual bool Read(uint64_t offset, uint32_t sectorBytes, uint32_t sectors, int16_t* samples) = 0;
};

// `error` is a sentence without the file's name.
std::unique_ptr<AudioFile> OpenAudioFile(const std::filesystem::path& path, CueFile::Type type, std::string* error);

}  // namespace cdaudio
