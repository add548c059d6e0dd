// The one auxiliary volume device the CD device offers, "CD Audio": the CD
// audio stream's per-channel gain. Its rules (a single device, number 0, and
// what it reports of itself) live here once, for both hosts of the device:
// the in-process drive installs it as the volume backend, and the device
// server answers its clients' volume requests with it.
#pragma once
#include <functional>

#include "platform/auxvol.h"

namespace cdaudio {

constexpr const char* kAuxDeviceName = "CD Audio";

class CdAuxDevice : public platform::AuxBackend {
public:
    // How the host reads and sets the engine's volume (each under its own lock).
    CdAuxDevice(std::function<DWORD()> volume, std::function<void(DWORD)> setVolume)
        : volume_(std::move(volume)), setVolume_(std::move(setVolume)) {}

    UINT NumDevs() override { return 1; }
    UINT GetDevCaps(UINT deviceId, AUXCAPS* caps) override;
    UINT GetVolume(UINT deviceId, DWORD* volume) override;
    UINT SetVolume(UINT deviceId, DWORD volume) override;

private:
    std::function<DWORD()> volume_;
    std::function<void(DWORD)> setVolume_;
};

}  // namespace cdaudio
