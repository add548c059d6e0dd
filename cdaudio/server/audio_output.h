// Where played audio goes: 16-bit stereo samples at 44.1 kHz, interleaved
// left then right. An output that plays on a device's clock (the sound
// server) says how much of what it took has been heard, and that clock then
// leads the play; an output without one (no sound, a file, memory) takes the
// samples at once and the play runs on the monotonic clock.
//
// Samples come in runs, numbered by the writer: a Discard starts a new run,
// dropping what the output holds of the run before, and a Write of an older
// run that comes in late (another thread was still rendering it) is
// dropped too. Write is called by one thread; the others may be called from
// another at the same time.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cdaudio {

// How much of what an output took has been heard, counted from a start the
// output chose: `origin` names the start and changes whenever the count
// starts again (a Discard, a new connection to the sound server), so the
// counts of one origin only are compared.
struct HeardCount {
    uint64_t origin = 0;
    uint64_t frames = 0;  // stereo sample pairs
    bool operator==(const HeardCount&) const = default;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Queues samples of a run to be heard after everything queued before.
    // frames = stereo sample pairs.
    virtual void Write(const int16_t* samples, size_t frames, uint64_t run) = 0;
    virtual std::string Describe() const = 0;
    // Unset for an output that has no clock of its own.
    virtual std::optional<HeardCount> Heard() const { return std::nullopt; }
    // What is queued and not yet heard is dropped, and `run` begins: the
    // next sample of it written is the next one heard.
    virtual void Discard(uint64_t /*run*/) {}
    // Holds the sound where it is, queue kept, or lets it go on from there.
    virtual void Hold(bool /*held*/) {}
    // The run's last samples are written: play them out even when there are
    // fewer than the output waits for before it starts.
    virtual void Drain(uint64_t /*run*/) {}
    // What is playing, for the sound server's list of streams.
    virtual void SetTitle(const std::string& /*title*/) {}
};

// Drops the samples; playback still runs in real time on the monotonic clock.
class NullOutput : public AudioOutput {
public:
    void Write(const int16_t*, size_t, uint64_t) override {}
    std::string Describe() const override { return "no sound (null output)"; }
};

// Keeps every sample in memory, for the in-process drive's tests.
class CaptureOutput : public AudioOutput {
public:
    void Write(const int16_t* samples, size_t frames, uint64_t run) override;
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
    void Write(const int16_t* samples, size_t frames, uint64_t run) override;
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
