// TRequestGate: lets requests from afar through at a bounded rate. A short
// burst passes whole (a few presses of a media key); past it, one request
// in each interval goes through and the others are dropped, so that a flood
// (a stuck key, a script calling in a loop) costs the window next to nothing.
#pragma once
#include "platform/types.h"

class TRequestGate {
public:
    static constexpr int Burst = 20;          // requests that may come at once
    static constexpr DWORD IntervalMs = 50;   // then one every interval: 20 a second

    // Whether a request arriving at nowMs (a millisecond clock) goes through.
    bool Admit(DWORD nowMs);

private:
    int Tokens = Burst;
    DWORD RefilledAt = 0;
    bool Started = false;
};
