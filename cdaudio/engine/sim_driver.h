// The simulated drive: a SimDisc in memory, playing a tone per track (or
// silence) and honouring the disc's faults.
#pragma once
#include <mutex>

#include "cdaudio/engine/driver.h"
#include "cdaudio/engine/sim_disc.h"

namespace cdaudio {

class SimDriver : public Driver {
public:
    explicit SimDriver(SimDisc disc) : disc_(std::move(disc)) {}
    MediaSnapshot Media() override;
    bool SetTray(bool open) override;
    bool ReadAudio(uint32_t frame, uint32_t count, int16_t* samples) override;
    std::string Describe() const override { return "simulated drive"; }
    bool ChangesByItself() const override { return false; }

    // Changes made by tests and by the in-process drive's tray actions.
    void SetDisc(SimDisc disc);
    SimDisc Disc() const;

private:
    mutable std::mutex mutex_;
    SimDisc disc_;
};

// The sample the simulated drive plays for one channel at a sample index of
// the disc; a pure function so tests can predict what was played.
int16_t SimToneSample(uint32_t track, uint64_t sampleIndex, int channel);

}  // namespace cdaudio
