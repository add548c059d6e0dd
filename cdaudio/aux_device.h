// The one auxiliary volume device the CD device offers: the CD audio stream's
// per-channel gain.
#pragma once
#include <cstring>

#include "platform/auxvol.h"

namespace cdaudio {

constexpr const char* kAuxDeviceName = "CD Audio";

inline void FillCdAuxCaps(AUXCAPS* caps) {
    *caps = AUXCAPS{};
    std::strncpy(caps->szPname, kAuxDeviceName, sizeof caps->szPname - 1);
    caps->wTechnology = AUXCAPS_CDAUDIO;
    caps->dwSupport = AUXCAPS_VOLUME | AUXCAPS_LRVOLUME;
    caps->vDriverVersion = 0x0100;
}

}  // namespace cdaudio
