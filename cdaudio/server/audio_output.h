// Where played audio goes: 16-bit stereo samples at 44.1 kHz, interleaved
// left then right. The engine keeps time by its clock, so an output never
// paces playback; it only has to take the samples.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cdaudio {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Write(const int16_t* samples, size_t frames) = 0;  // frames = stereo sample pairs
    virtual std::string Describe() const = 0;
};

// Drops the samples; playback still runs in real time on the engine's clock.
class NullOutput : public AudioOutput {
public:
    void Write(const int16_t*, size_t) override {}
    std::string Describe() const override { return "no sound (null output)"; }
};

// Keeps every sample in memory, for the in-process drive's tests.
class CaptureOutput : public AudioOutput {
public:
    void Write(const int16_t* samples, size_t frames) override;
    std::string Describe() const override { return "captured in memory"; }
    std::vector<int16_t> Samples() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<int16_t> samples_;
};

// A WAV file whose header is brought up to date after every write, so the
// file is complete whenever someone reads it.
class WavOutput : public AudioOutput {
public:
    // continueFile: a WAV file of this output's format at the path is
    // continued behind its samples instead of started afresh (a server
    // started again after a crash goes on behind what the one before wrote).
    static std::unique_ptr<WavOutput> Create(const std::filesystem::path& path, std::string* error,
                                             bool continueFile = false);
    ~WavOutput() override;
    void Write(const int16_t* samples, size_t frames) override;
    std::string Describe() const override { return "WAV file " + path_.string(); }

private:
    WavOutput(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    void WriteHeader();
    std::array<uint8_t, 44> Header() const;
    int fd_;
    std::filesystem::path path_;
    uint64_t dataBytes_ = 0;
};

// The sound server, through PulseAudio's API: reached when play starts, and
// sought again whenever it is missing or goes away.
std::unique_ptr<AudioOutput> OpenPulseOutput();

}  // namespace cdaudio
