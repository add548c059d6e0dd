// Auxiliary audio devices and their volume: each device reports what kind of
// source it controls and takes two 16-bit channel levels packed in one value
// (left in the low word, right in the high word).
#pragma once
#include <memory>
#include "types.h"

constexpr UINT MMSYSERR_NOERROR = 0;
constexpr UINT MMSYSERR_ERROR = 1;
constexpr UINT MMSYSERR_BADDEVICEID = 2;
constexpr UINT MMSYSERR_NODRIVER = 6;

constexpr WORD AUXCAPS_CDAUDIO = 1;
constexpr WORD AUXCAPS_AUXIN = 2;
constexpr DWORD AUXCAPS_VOLUME = 0x0001;
constexpr DWORD AUXCAPS_LRVOLUME = 0x0002;

#pragma pack(push, 1)
struct AUXCAPS {
    WORD wMid = 0;
    WORD wPid = 0;
    WORD vDriverVersion = 0;
    char szPname[32] = {};
    WORD wTechnology = 0;
    DWORD dwSupport = 0;
};
#pragma pack(pop)
static_assert(sizeof(AUXCAPS) == 44);

UINT auxGetNumDevs();
UINT auxGetDevCaps(UINT deviceId, AUXCAPS* caps, UINT size);
UINT auxGetVolume(UINT deviceId, DWORD* volume);
UINT auxSetVolume(UINT deviceId, DWORD volume);

namespace platform {

class AuxBackend {
public:
    virtual ~AuxBackend() = default;
    virtual UINT NumDevs() = 0;
    virtual UINT GetDevCaps(UINT deviceId, AUXCAPS* caps) = 0;
    virtual UINT GetVolume(UINT deviceId, DWORD* volume) = 0;
    virtual UINT SetVolume(UINT deviceId, DWORD volume) = 0;
};

// With no backend installed there are no auxiliary devices.
void SetAuxBackend(std::shared_ptr<AuxBackend> backend);

}  // namespace platform
