#include <pulse/error.h>
#include <pulse/simple.h>

#include "cdaudio/audio_output.h"
#include "cdaudio/toc.h"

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
    int code = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Sorvane", PA_STREAM_PLAYBACK, nullptr, "CD audio", &spec,
                                      nullptr, nullptr, &code);
    if (!stream) {
        if (error) *error = std::string("no sound server: ") + pa_strerror(code);
        return nullptr;
    }
    return std::make_unique<PulseOutput>(stream);
}

}  // namespace cdaudio
