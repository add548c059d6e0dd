#include <pulse/error.h>
#include <pulse/sample.h>
#include <pulse/simple.h>

#include "cdaudio/engine/toc.h"
#include "cdaudio/server/audio_output.h"

namespace cdaudio {
namespace {

class PulseOutput : public AudioOutput {
public:
    explicit PulseOutput(pa_simple* stream) : stream_(stream) {}
    ~PulseOutput() override { pa_simple_free(stream_); }
    void Write(const int16_t* samples, size_t frames) override {
        int error = 0;
        pa_simple_write(stream_, samples, frames * 4, &error);
    }
    std::string Describe() const override { return "sound server (PulseAudio)"; }

private:
    pa_simple* stream_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenPulseOutput(std::string* error) {
    pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, 2};
    // The server hands over audio only once it has been played on the
    // engine's clock, a tenth of a second at a time, and a real drive may
    // take a while for a read. Two seconds of latency (what PulseAudio
    // picks by itself; asked for here so that no other choice applies) keep
    // about a second in the stream's own buffer, which must fill before the
    // stream starts: ten periods, so neither lets it run dry.
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.tlength = static_cast<uint32_t>(pa_usec_to_bytes(2'000'000, &spec));
    buffer.prebuf = static_cast<uint32_t>(-1);  // the whole target
    buffer.minreq = static_cast<uint32_t>(-1);
    buffer.fragsize = static_cast<uint32_t>(-1);
    int code = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Sorvane", PA_STREAM_PLAYBACK, nullptr, "CD audio", &spec,
                                      nullptr, &buffer, &code);
    if (!stream) {
        if (error) *error = std::string("no sound server: ") + pa_strerror(code);
        return nullptr;
    }
    return std::make_unique<PulseOutput>(stream);
}

}  // namespace cdaudio
