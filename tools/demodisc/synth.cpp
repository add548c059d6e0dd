/*
 * Notes are added into two float buffers, one for each side, where they may overlap and exceed
 * full scale. Render then finds the loudest sample and scales the whole mix by it, so gains matter
 * relative to each other, not as absolute levels.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace demodisc {

constexpr double kRate = 44100.0;

Mix::Mix(double seconds) : seconds_(seconds), left_(static_cast<size_t>(seconds * kRate)), right_(left_.size()) {}

void Mix::Note(const Voice& voice, int midi, double start, double length, double gain) {
    // Twelve semitones double the frequency around midi 69 at 440 Hz, so 81 gives 880 Hz.
    double hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    size_t first = static_cast<size_t>(start * kRate);
    // The tail runs four decay times past the note's length, where the release has fallen to e^-4,
    // about 2 percent, and the cut is hard to hear.
    size_t count = static_cast<size_t>((length + 4 * voice.decay) * kRate);
    // Equal-power panning: the squares of both factors add up to 1, and pan 0 gives each side
    // 0.707.
    double panLeft = std::sqrt((1 - voice.pan) / 2), panRight = std::sqrt((1 + voice.pan) / 2);
    for (size_t i = 0; i < count && first + i < left_.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // A linear attack, a release that starts after `length`, and a slow decay over the whole
        // note.
        double envelope = std::min(1.0, t / voice.attack) * std::exp(-std::max(0.0, t - length) / voice.decay) *
                          std::exp(-t / (voice.decay * 8 + length));
        double value = 0;
        for (int h = 0; h < 4; ++h)
            value += voice.harmonics[h] * std::sin(2 * std::numbers::pi * hz * (h + 1) * t) * std::exp(-t * h * 0.8);
        value *= envelope * gain;
        left_[first + i] += static_cast<float>(value * panLeft);
        right_[first + i] += static_cast<float>(value * panRight);
    }
}

std::vector<int16_t> Mix::Render() const {
    // The small floor keeps a silent mix from dividing by zero.
    float peak = 1e-6f;
    for (size_t i = 0; i < left_.size(); ++i) peak = std::max({peak, std::abs(left_[i]), std::abs(right_[i])});
    // The loudest sample lands near 22937, well inside 16 bits.
    double scale = 0.7 * 32767.0 / peak;
    std::vector<int16_t> out(left_.size() * 2);
    double fade = 2.0 * kRate;
    for (size_t i = 0; i < left_.size(); ++i) {
        // The smallest factor wins: a 50 ms fade in, full level, or a two-second fade out.
        double edge = std::min({1.0, static_cast<double>(i) / (0.05 * kRate), static_cast<double>(left_.size() - i) / fade});
        out[i * 2] = static_cast<int16_t>(std::lround(left_[i] * scale * edge));
        out[i * 2 + 1] = static_cast<int16_t>(std::lround(right_[i] * scale * edge));
    }
    return out;
}

}  // namespace demodisc
