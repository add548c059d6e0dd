#include "player/desktop/request_gate.h"

#include <algorithm>

// A bucket of Burst tokens, one added every interval; a request takes one.
bool TRequestGate::Admit(DWORD nowMs) {
    if (!Started) {
        Started = true;
        RefilledAt = nowMs;
    }
    DWORD intervals = (nowMs - RefilledAt) / IntervalMs;
    if (intervals > 0) {
        Tokens = static_cast<int>(std::min<DWORD>(Burst, static_cast<DWORD>(Tokens) + intervals));
        RefilledAt += intervals * IntervalMs;
    }
    if (Tokens == 0) return false;
    --Tokens;
    return true;
}
