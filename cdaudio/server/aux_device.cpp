#include "cdaudio/server/aux_device.h"

#include <cstring>

namespace cdaudio {

UINT CdAuxDevice::GetDevCaps(UINT deviceId, AUXCAPS* caps) {
    if (deviceId != 0) return MMSYSERR_BADDEVICEID;
    *caps = AUXCAPS{};
    std::strncpy(caps->szPname, kAuxDeviceName, sizeof caps->szPname - 1);
    caps->wTechnology = AUXCAPS_CDAUDIO;
    caps->dwSupport = AUXCAPS_VOLUME | AUXCAPS_LRVOLUME;
    caps->vDriverVersion = 0x0100;
    return MMSYSERR_NOERROR;
}

UINT CdAuxDevice::GetVolume(UINT deviceId, DWORD* volume) {
    if (deviceId != 0) return MMSYSERR_BADDEVICEID;
    *volume = volume_();
    return MMSYSERR_NOERROR;
}

UINT CdAuxDevice::SetVolume(UINT deviceId, DWORD volume) {
    if (deviceId != 0) return MMSYSERR_BADDEVICEID;
    setVolume_(volume);
    return MMSYSERR_NOERROR;
}

}  // namespace cdaudio
