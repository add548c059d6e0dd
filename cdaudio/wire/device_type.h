// The device type the CD device answers to. It is checked where a program
// opens the device (the in-process drive, the shared drive's client); the
// engine and the server never see the name.
#pragma once
#include "platform/mci.h"

namespace cdaudio {

// 0 when the open block names the "cdaudio" device (in any case), else the
// MCI error to return.
DWORD CheckDeviceType(const MCI_OPEN_PARMS* params);

}  // namespace cdaudio
