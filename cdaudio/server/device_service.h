// The device server's answers to decoded requests: commands on instances
// owned by the connection that opened them, the CD volume device, the
// server's own info. It works on the device host's engine and is called only
// under the host's lock.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "cdaudio/engine/engine.h"
#include "cdaudio/server/aux_device.h"
#include "cdaudio/wire/wire.h"

namespace cdaudio {

class DeviceService {
public:
    explicit DeviceService(Engine& engine)
        : engine_(engine),
          aux_([this] { return engine_.Volume(); }, [this](DWORD volume) { engine_.SetVolume(volume); }) {}

    // Asked at every info request, so a part that comes and goes (the sound
    // server) is told as it is now.
    void SetInfo(std::function<std::string()> info) { info_ = std::move(info); }

    wire::Reply Handle(int connection, const wire::Request& request);
    // Closes every instance the connection still holds.
    void Disconnected(int connection);
    bool HasInstances() const { return !owners_.empty(); }
    // The connection that opened the instance; nothing once it is closed, or
    // for an instance the host's own process opened.
    std::optional<int> OwnerOf(UINT instance) const;

private:
    wire::Reply Command(int connection, const wire::Request& request);
    wire::Reply Info(const wire::Request& request, MCI_INFO_PARMS& params);
    wire::Reply Aux(const wire::Request& request);

    Engine& engine_;
    CdAuxDevice aux_;
    std::map<UINT, int> owners_;  // instance -> connection
    std::function<std::string()> info_ = [] { return std::string(); };
};

}  // namespace cdaudio
