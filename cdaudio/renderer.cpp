#include "cdaudio/renderer.h"

#include <algorithm>
#include <vector>

#include "cdaudio/toc.h"

namespace cdaudio {

void ApplyVolume(int16_t* samples, size_t frames, DWORD volume) {
    if (volume == 0xFFFFFFFF) return;
    WORD left = LOWORD(volume), right = HIWORD(volume);
    for (size_t i = 0; i < frames; ++i) {
        samples[i * 2] = ScaleSample(samples[i * 2], left);
        samples[i * 2 + 1] = ScaleSample(samples[i * 2 + 1], right);
    }
}

bool Renderer::Render(uint32_t from, uint32_t to, DWORD volume) {
    constexpr uint32_t kChunk = 75;  // one second of sectors per read
    std::vector<int16_t> buffer(static_cast<size_t>(kChunk) * kSamplesPerFrame * 2);
    bool clean = true;
    for (uint32_t at = from; at < to; at += kChunk) {
        uint32_t count = std::min(kChunk, to - at);
        clean = driver_.ReadAudio(at, count, buffer.data()) && clean;
        size_t frames = static_cast<size_t>(count) * kSamplesPerFrame;
        ApplyVolume(buffer.data(), frames, volume);
        output_.Write(buffer.data(), frames);
    }
    return clean;
}

}  // namespace cdaudio
