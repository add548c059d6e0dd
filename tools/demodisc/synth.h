// A tiny additive synthesizer for the demo disc: notes with an envelope and a
// few harmonics, mixed into a stereo buffer.
#pragma once
#include <cstdint>
#include <vector>

namespace demodisc {

struct Voice {
    double harmonics[4];  // amplitude of partials 1..4
    double attack, decay;  // seconds; decay is the exponential time constant
    double pan;            // -1 left .. 1 right
};

class Mix {
public:
    explicit Mix(double seconds);
    // A note of midi pitch at `start` seconds, lasting `length` seconds.
    void Note(const Voice& voice, int midi, double start, double length, double gain);
    double Seconds() const { return seconds_; }
    // Normalised, faded in and out, as interleaved 16-bit samples.
    std::vector<int16_t> Render() const;

private:
    double seconds_;
    std::vector<float> left_, right_;
};

}  // namespace demodisc
