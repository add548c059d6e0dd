// TPpRepeat: point-to-point repeat, one control pressed up to three times.
// The first press while playing records the start point and says so on
// status line 1, the second records the end point and starts the loop, the
// third switches it off and plays on, told again when the play ends. A press
// while nothing plays drops both points.
#pragma once
#include <functional>

#include "cdpanel/cd_audio.h"

class TPpRepeat {
public:
    // showStatus writes status line 1.
    TPpRepeat(TCdAudio& cd, std::function<void(const char*)> showStatus) : Cd(cd), ShowStatus(std::move(showStatus)) {}

    // One press at the drive's position; true while the loop runs (the
    // control's check mark).
    bool Press(bool playActive, DWORD position);
    // The poll's step: once the drive has passed the end point, play again
    // from the start point, without a notification (no play end is reported
    // while the loop runs).
    void Follow(DWORD position);
    bool Active() const { return PpActive; }

private:
    TCdAudio& Cd;
    std::function<void(const char*)> ShowStatus;
    bool PpStartSet = false;
    bool PpActive = false;
    DWORD PpStart = 0;
    DWORD PpEnd = 0;
};
