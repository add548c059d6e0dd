// The state that the main window shares with the child objects that act on
// the drive beside it (the seek and intro-length buttons, the volume panel).
#pragma once
#include "platform/mci.h"

struct TPlayerShared {
    UINT CdDeviceId = 0;               // 0 when the device could not be opened
    MCI_PLAY_PARMS PlayParams;         // dwTo 0: no end point
    DWORD CurrentPosition = 0;         // TMSF, as last polled (or the seek target)
    BYTE LastPolledTrack = 0;          // 255 forces a track change on the next tick
    DWORD TrackEndPosition = 0;        // TMSF end of the selected track
    bool Seeking = false;              // a seek button is held: the poll stands back
    int16_t IntroLength = 5;           // seconds played of each track by intro scan
    int CdAuxDevice = -1;              // the CD audio volume device, -1 when none
};
