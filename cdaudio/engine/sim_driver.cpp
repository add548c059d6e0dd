#include "cdaudio/engine/sim_driver.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace cdaudio {

int16_t SimToneSample(uint32_t track, uint64_t sampleIndex, int channel) {
    // A different pitch for every track and a fifth above on the right, so a
    // listener (or a test) can tell tracks and channels apart.
    double hz = 220.0 * std::pow(2.0, static_cast<double>((track - 1) % 24) / 12.0) * (channel ? 1.5 : 1.0);
    double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(sampleIndex % (kSampleRate * 60)) / kSampleRate;
    return static_cast<int16_t>(std::lround(6000.0 * std::sin(phase)));
}

MediaSnapshot SimDriver::Media() {
    std::lock_guard lock(mutex_);
    MediaSnapshot media;
    media.trayOpen = disc_.trayOpen;
    media.canEject = disc_.canEject;
    media.ready = !disc_.trayOpen && disc_.disc == SimDisc::DiscState::Ready;
    if (media.ready) {
        media.toc = disc_.toc;
        media.text = disc_.text;
    }
    return media;
}

bool SimDriver::SetTray(bool open) {
    std::lock_guard lock(mutex_);
    if (!disc_.canEject) return false;
    disc_.trayOpen = open;
    return true;
}

bool SimDriver::ReadAudio(uint32_t frame, uint32_t count, int16_t* samples) {
    std::lock_guard lock(mutex_);
    bool clean = true;
    bool playable = !disc_.trayOpen && disc_.disc == SimDisc::DiscState::Ready;
    for (uint32_t i = 0; i < count; ++i) {
        int16_t* out = samples + static_cast<size_t>(i) * kSamplesPerFrame * 2;
        uint32_t at = frame + i;
        if (!playable || disc_.Unreadable(at) || at >= disc_.toc.LeadOut()) {
            std::memset(out, 0, kSamplesPerFrame * 2 * sizeof(int16_t));
            clean = false;
            continue;
        }
        uint32_t track = disc_.toc.TrackAt(at);
        uint64_t first = static_cast<uint64_t>(at) * kSamplesPerFrame;
        for (uint32_t s = 0; s < kSamplesPerFrame; ++s)
            for (int c = 0; c < 2; ++c)
                out[s * 2 + c] = disc_.tones ? SimToneSample(track, first + s, c) : 0;
    }
    return clean;
}

void SimDriver::SetDisc(SimDisc disc) {
    std::lock_guard lock(mutex_);
    disc_ = std::move(disc);
}

SimDisc SimDriver::Disc() const {
    std::lock_guard lock(mutex_);
    return disc_;
}

}  // namespace cdaudio
