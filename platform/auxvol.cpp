#include "auxvol.h"

#include <mutex>

namespace platform {
namespace {
std::mutex mutex;
std::shared_ptr<AuxBackend> backend;

std::shared_ptr<AuxBackend> Current() {
    std::lock_guard lock(mutex);
    return backend;
}
}  // namespace

void SetAuxBackend(std::shared_ptr<AuxBackend> newBackend) {
    std::lock_guard lock(mutex);
    backend = std::move(newBackend);
}
}  // namespace platform

UINT auxGetNumDevs() {
    auto b = platform::Current();
    return b ? b->NumDevs() : 0;
}

UINT auxGetDevCaps(UINT deviceId, AUXCAPS* caps, UINT size) {
    auto b = platform::Current();
    if (!b) return MMSYSERR_NODRIVER;
    if (!caps || size < sizeof(AUXCAPS)) return MMSYSERR_ERROR;
    return b->GetDevCaps(deviceId, caps);
}

UINT auxGetVolume(UINT deviceId, DWORD* volume) {
    auto b = platform::Current();
    if (!b) return MMSYSERR_NODRIVER;
    if (!volume) return MMSYSERR_ERROR;
    return b->GetVolume(deviceId, volume);
}

UINT auxSetVolume(UINT deviceId, DWORD volume) {
    auto b = platform::Current();
    return b ? b->SetVolume(deviceId, volume) : MMSYSERR_NODRIVER;
}
