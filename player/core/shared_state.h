// What the player core keeps of the drive's position and the seek and intro
// settings, for the pieces that only read it (the seek and intro-length
// buttons, the desktop's media controls). The core alone writes it.
#pragma once
#include "platform/mci.h"

struct TPlayerShared {
    DWORD CurrentPosition = 0;         // TMSF, as last polled (or the seek target)
    BYTE LastPolledTrack = 0;          // 255 forces a track change on the next tick
    DWORD TrackEndPosition = 0;        // TMSF end of the selected track
    bool Seeking = false;              // a seek button is held: the poll stands back
    int16_t IntroLength = 5;           // seconds played of each track by intro scan
};
