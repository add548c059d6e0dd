// The device server's answers, apart from sockets and threads: one engine,
// instances owned by the connection that opened them, replies built from
// decoded requests, notifications routed back to the owning connection.
// The caller serialises every call (the server holds one lock around it).
#pragma once
#include <functional>
#include <map>
#include <string>

#include "cdaudio/engine/engine.h"
#include "cdaudio/server/aux_device.h"
#include "cdaudio/wire/wire.h"

namespace cdaudio {

class DeviceService : private EngineEvents {
public:
    struct Hooks {
        std::function<void(int connection, const wire::Reply& notify)> notify;
        std::function<void(uint32_t from, uint32_t to, DWORD volume)> played;
        std::function<void(bool open)> tray;
    };

    explicit DeviceService(Hooks hooks)
        : engine_(*this),
          aux_([this] { return engine_.Volume(); }, [this](DWORD volume) { engine_.SetVolume(volume); }),
          hooks_(std::move(hooks)) {}

    Engine& GetEngine() { return engine_; }
    // Asked at every info request, so a part that comes and goes (the sound
    // server) is told as it is now.
    void SetInfo(std::function<std::string()> info) { info_ = std::move(info); }

    wire::Reply Handle(int connection, const wire::Request& request);
    // Closes every instance the connection still holds.
    void Disconnected(int connection);
    bool HasInstances() const { return !owners_.empty(); }

private:
    wire::Reply Command(int connection, const wire::Request& request);
    wire::Reply Info(const wire::Request& request, MCI_INFO_PARMS& params);
    wire::Reply Aux(const wire::Request& request);
    void Notify(UINT instance, HWND callback, WPARAM code) override;
    void Played(uint32_t from, uint32_t to, DWORD volume) override;
    void TrayRequested(bool open) override;

    Engine engine_;
    CdAuxDevice aux_;
    Hooks hooks_;
    std::map<UINT, int> owners_;  // instance -> connection
    std::function<std::string()> info_ = [] { return std::string(); };
};

}  // namespace cdaudio
