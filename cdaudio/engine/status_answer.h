// The answer to an MCI_STATUS query, wherever it is asked: the engine answers
// from its own state, and a client of the device server from its mirror of
// that state, so both answer alike, errors included.
#pragma once
#include <cstdint>

#include "cdaudio/engine/toc.h"
#include "base/mci.h"

namespace cdaudio {

// What a status query sees of the device.
struct StatusSource {
    DWORD mode = MCI_MODE_NOT_READY;
    bool discReady = false;  // a closed drive with a readable disc that has tracks
    const Toc& toc;
    uint32_t position = 0;  // sector
};

// Fills *answer and returns 0, or returns the error and leaves it alone.
DWORD AnswerStatus(const StatusSource& source, DWORD timeFormat, DWORD flags, const MCI_STATUS_PARMS& params,
                   DWORD* answer);

}  // namespace cdaudio
