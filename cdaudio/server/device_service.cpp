#include "cdaudio/server/device_service.h"

#include <unistd.h>

#include <algorithm>

#include "cdaudio/wire/wire.h"

namespace cdaudio {

using wire::Kind;
using wire::Reply;
using wire::Request;

Reply DeviceService::Handle(int connection, const Request& request) {
    switch (request.kind) {
    case Kind::Ping: return {};
    case Kind::Command: return Command(connection, request);
    case Kind::Info: return wire::InfoReply({static_cast<int>(::getpid()), info_()});
    default: return Aux(request);
    }
}

Reply DeviceService::Command(int connection, const Request& request) {
    bool open = request.message == MCI_OPEN;
    auto owner = owners_.find(request.device);
    if (!open && (owner == owners_.end() || owner->second != connection))
        return wire::RefusedCommandReply(request, MCIERR_INVALID_DEVICE_ID);
    wire::ParamBlock block;
    wire::UnpackParams(request.message, request.fields, &block);
    if (request.message == MCI_INFO) return Info(request, block.info);
    DWORD result = engine_.Command(request.device, request.message, request.flags, &block);
    if (open && result == 0) owners_[block.open.wDeviceID] = connection;
    if (request.message == MCI_CLOSE) owners_.erase(request.device);
    return wire::CommandReply(result, request.message, &block);
}

// The answer goes into a buffer here, no larger than the reply can carry.
Reply DeviceService::Info(const Request& request, MCI_INFO_PARMS& params) {
    char text[wire::kMaxInfoReturn];
    params.lpstrReturn = text;
    params.dwRetSize = std::min<DWORD>(params.dwRetSize, sizeof text);
    DWORD result = engine_.Command(request.device, MCI_INFO, request.flags, &params);
    return wire::InfoTextReply(result, params);
}

Reply DeviceService::Aux(const Request& request) {
    switch (request.kind) {
    case Kind::AuxNumDevs: return wire::AuxDeviceCountReply(aux_.NumDevs());
    case Kind::AuxCaps: {
        AUXCAPS caps;
        UINT result = aux_.GetDevCaps(request.device, &caps);
        return wire::AuxCapsReply(result, caps);
    }
    case Kind::AuxGetVolume: {
        DWORD volume = 0;
        UINT result = aux_.GetVolume(request.device, &volume);
        return wire::AuxVolumeReply(result, volume);
    }
    default: return wire::AuxResultReply(aux_.SetVolume(request.device, wire::RequestedVolume(request)));
    }
}

void DeviceService::Disconnected(int connection) {
    for (auto it = owners_.begin(); it != owners_.end();) {
        if (it->second == connection) {
            engine_.CloseInstance(it->first);
            it = owners_.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<int> DeviceService::OwnerOf(UINT instance) const {
    auto owner = owners_.find(instance);
    if (owner == owners_.end()) return std::nullopt;
    return owner->second;
}

}  // namespace cdaudio
