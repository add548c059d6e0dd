// The MCI and volume backends of a program that uses the shared drive: they
// forward each call to the device server, keeping this process's device ids
// stable across a reconnect (the server hands out its own).
#pragma once
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "cdaudio/client.h"
#include "cdaudio/messages.h"
#include "platform/auxvol.h"
#include "platform/mci.h"

namespace cdaudio {

class SharedDrive : public platform::MciBackend, public platform::AuxBackend {
public:
    ~SharedDrive() override = default;
    DWORD SendCommand(UINT deviceId, UINT message, DWORD flags, void* params) override;
    UINT NumDevs() override;
    UINT GetDevCaps(UINT deviceId, AUXCAPS* caps) override;
    UINT GetVolume(UINT deviceId, DWORD* volume) override;
    UINT SetVolume(UINT deviceId, DWORD volume) override;
    std::optional<ServerInfo> Info();

private:
    struct Instance {
        UINT remote = 0;
        DWORD timeFormat = MCI_FORMAT_TMSF;
    };
    DWORD Open(MCI_OPEN_PARMS* params);
    std::optional<wire::Reply> Call(wire::Request request, UINT localId = 0);
    bool Reconnect();
    std::optional<UINT> RemoteOpen();
    void OnNotify(const wire::Reply& note);

    std::mutex callMutex_;  // serialises calls and reconnects
    // After a server that neither answered nor could be restarted, commands
    // fail at once for a while instead of each waiting out the timeouts, so
    // a program polling the drive stays responsive.
    std::chrono::steady_clock::time_point unreachableUntil_{};
    std::mutex mapMutex_;   // guards instances_ (read by the receiver thread)
    ServerConnection connection_;
    std::map<UINT, Instance> instances_;
    UINT nextLocal_ = 1;
};

// Forgets the drive UseSharedDrive installed (for UninstallDrive).
void ReleaseSharedDrive();

}  // namespace cdaudio
