// The media control interface: the hook through which a device
// implementation plugs in, and the call by which programs command it (the
// vocabulary is in base/mci.h). This layer only routes commands and
// notifications; what a device does is its implementation's business.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "base/mci.h"
#include "types.h"

// Sends one command. Blocks only as long as the device takes to answer.
DWORD mciSendCommand(UINT deviceId, UINT message, DWORD flags, void* params);

namespace platform {

// A device implementation answers every command, MCI_OPEN included (it hands
// out the device ids). It must be usable from the program's one thread; the
// notifications it raises may come from any thread.
class MciBackend {
public:
    virtual ~MciBackend() = default;
    virtual DWORD SendCommand(UINT deviceId, UINT message, DWORD flags, void* params) = 0;
    // Why the last MCI_OPEN failed, in the device's own words; empty when it
    // did not fail or the device gave no reason.
    virtual std::string OpenProblem() { return {}; }
    // Why the device's sound reaches no one, in a few words; empty when it
    // goes where it should or the device cannot tell. May ask the device, so
    // callers ask now and then rather than on every poll.
    virtual std::string OutputProblem() { return {}; }
};

// Where notifications go: by default MM_MCINOTIFY(code, deviceId) is posted to
// the callback window. Safe to call from any thread.
using MciNotifySink = std::function<void(HWND callback, WPARAM code, UINT deviceId)>;
void SetMciNotifySink(MciNotifySink sink);
void MciNotify(HWND callback, WPARAM code, UINT deviceId);

// Installs the device behind mciSendCommand; nullptr removes it, after which
// every command fails with MCIERR_INVALID_DEVICE_NAME.
void SetMciBackend(std::shared_ptr<MciBackend> backend);
// The installed device's OpenProblem.
std::string MciOpenProblem();
// The installed device's OutputProblem.
std::string MciOutputProblem();

}  // namespace platform
