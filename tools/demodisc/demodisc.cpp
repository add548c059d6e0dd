// demodisc <out.cue>: writes the demo disc, a CUE sheet and a FLAC file: four
// short pieces that differ in key, metre, tempo and sound, so skipping
// between tracks is easy to hear.
// The sheet names the disc and its tracks, as CD-Text would, so that a first
// start shows the editor filled in.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cdaudio/testing/image_writer.h"
#include "flac_image.h"
#include "synth.h"

namespace {

using demodisc::Mix;
using demodisc::Voice;

const Voice kPiano{{1.0, 0.45, 0.2, 0.1}, 0.005, 0.35, -0.3};
const Voice kBell{{1.0, 0.0, 0.5, 0.25}, 0.002, 0.6, 0.35};
const Voice kPad{{1.0, 0.3, 0.15, 0.05}, 0.6, 0.9, 0.0};
const Voice kBass{{1.0, 0.5, 0.1, 0.0}, 0.01, 0.25, 0.0};
const Voice kPluck{{1.0, 0.6, 0.35, 0.2}, 0.002, 0.18, 0.45};

// Chords as midi roots with major (0) or minor (1) quality.
struct Chord {
    int root;
    int minor;
};

std::vector<int> Triad(Chord c) { return {c.root, c.root + (c.minor ? 3 : 4), c.root + 7}; }

// Track 1: a bright piano arpeggio over I-V-vi-IV in C, 96 beats a minute.
Mix Morning() {
    Mix mix(52);
    const Chord chords[] = {{60, 0}, {55, 0}, {57, 1}, {53, 0}};
    double beat = 60.0 / 96;
    for (int bar = 0; bar * 4 * beat < mix.Seconds() - 3; ++bar) {
        auto notes = Triad(chords[bar % 4]);
        for (int step = 0; step < 8; ++step)
            mix.Note(kPiano, notes[step % 3] + (step / 3) * 12, bar * 4 * beat + step * beat / 2, beat / 2, 0.5);
        mix.Note(kBass, chords[bar % 4].root - 24, bar * 4 * beat, 2 * beat, 0.8);
        mix.Note(kBass, chords[bar % 4].root - 17, bar * 4 * beat + 2 * beat, 2 * beat, 0.6);
    }
    return mix;
}

// Track 2: a waltz of bells in G, three beats a bar.
Mix Waltz() {
    Mix mix(48);
    const Chord chords[] = {{55, 0}, {60, 0}, {62, 0}, {55, 0}, {52, 1}, {60, 0}, {62, 0}, {55, 0}};
    const int melody[] = {71, 74, 72, 71, 69, 67, 69, 71, 72, 76, 74, 72, 71, 69, 67, 66};
    double beat = 60.0 / 132;
    for (int bar = 0; bar * 3 * beat < mix.Seconds() - 3; ++bar) {
        auto notes = Triad(chords[bar % 8]);
        double t = bar * 3 * beat;
        mix.Note(kBass, chords[bar % 8].root - 12, t, beat, 0.7);
        for (int b = 1; b < 3; ++b)
            for (int n : notes) mix.Note(kPiano, n, t + b * beat, beat * 0.6, 0.18);
        mix.Note(kBell, melody[(bar * 2) % 16], t, beat * 2, 0.45);
        mix.Note(kBell, melody[(bar * 2 + 1) % 16], t + 2 * beat, beat, 0.35);
    }
    return mix;
}

// Track 3: slow pads in A minor with a sparse melody, 70 beats a minute.
Mix Dusk() {
    Mix mix(60);
    const Chord chords[] = {{57, 1}, {53, 0}, {48, 0}, {55, 0}};
    const int melody[] = {76, 74, 72, 71, 72, 69, 67, 69};
    double beat = 60.0 / 70;
    for (int bar = 0; bar * 4 * beat < mix.Seconds() - 4; ++bar) {
        double t = bar * 4 * beat;
        for (int n : Triad(chords[bar % 4])) mix.Note(kPad, n, t, 4 * beat, 0.25);
        mix.Note(kBass, chords[bar % 4].root - 12, t, 4 * beat, 0.5);
        mix.Note(kBell, melody[bar % 8], t + beat, 2 * beat, 0.3);
        mix.Note(kBell, melody[(bar + 3) % 8], t + 3 * beat, beat, 0.2);
    }
    return mix;
}

// Track 4: a lively plucked pentatonic line in D over a walking bass.
Mix Journey() {
    Mix mix(45);
    const int scale[] = {62, 64, 66, 69, 71, 74, 76, 78};
    const int bass[] = {38, 45, 43, 45, 38, 45, 47, 45};
    double beat = 60.0 / 116;
    uint32_t seed = 7;
    int index = 3;
    for (int step = 0; step * beat / 2 < mix.Seconds() - 3; ++step) {
        seed = seed * 1103515245 + 12345;
        index = std::clamp(index + static_cast<int>((seed >> 16) % 5) - 2, 0, 7);
        if ((seed >> 12) % 6 != 0) mix.Note(kPluck, scale[index], step * beat / 2, beat / 2, 0.45);
        if (step % 2 == 0) mix.Note(kBass, bass[(step / 2) % 8], step * beat / 2, beat, 0.7);
        if (step % 8 == 0) mix.Note(kPad, scale[0] - 12, step * beat / 2, 4 * beat, 0.15);
    }
    return mix;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demodisc <out.cue>\n");
        return 2;
    }
    struct Piece {
        Mix (*music)();
        const char* title;  // UTF-8
    };
    const Piece pieces[] = {{Morning, "Morning Arpeggio"},
                            {Waltz, "Waltz at the Caf\u00e9"},
                            {Dusk, "Dusk in A Minor"},
                            {Journey, "The Long Way Home"}};
    std::vector<cdaudio::ImageTrack> tracks;
    for (const Piece& piece : pieces)
        tracks.push_back({piece.music().Render(), tracks.empty() ? 0u : 150u, piece.title});  // two-second pregaps
    cdaudio::CdTextFields disc{"Four Little Pieces", "The Sorvane Players", ""};
    std::string error;
    if (!cdaudio::WriteCueBin(argv[1], tracks, &error, disc) || !demodisc::ConvertToFlac(argv[1], &error)) {
        std::fprintf(stderr, "demodisc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
