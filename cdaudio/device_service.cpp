#include "cdaudio/device_service.h"

#include <unistd.h>

#include "cdaudio/aux_device.h"

namespace cdaudio {

using wire::Kind;
using wire::Reply;
using wire::Request;

Reply DeviceService::Handle(int connection, const Request& request) {
    switch (request.kind) {
    case Kind::Ping: return {};
    case Kind::Command: return Command(connection, request);
    case Kind::Info: return {Kind::Reply, 0, {static_cast<uint32_t>(::getpid()), 0, 0, 0}, info_};
    default: return Aux(request);
    }
}

Reply DeviceService::Command(int connection, const Request& request) {
    Reply reply;
    bool open = request.message == MCI_OPEN;
    auto owner = owners_.find(request.device);
    if (!open && (owner == owners_.end() || owner->second != connection)) {
        reply.result = MCIERR_INVALID_DEVICE_ID;
        reply.fields = request.fields;
        return reply;
    }
    wire::ParamBlock block;
    wire::UnpackParams(request.message, request.fields, &block);
    // The client has checked the device type by name; only this one exists here.
    if (open) block.open.lpstrDeviceType = "cdaudio";
    reply.result = engine_.Command(request.device, request.message, request.flags, &block);
    reply.fields = wire::PackParams(request.message, &block);
    if (open && reply.result == 0) owners_[block.open.wDeviceID] = connection;
    if (request.message == MCI_CLOSE) owners_.erase(request.device);
    return reply;
}

Reply DeviceService::Aux(const Request& request) {
    Reply reply;
    if (request.kind == Kind::AuxNumDevs) {
        reply.fields[0] = 1;
        return reply;
    }
    if (request.device != 0) {
        reply.result = MMSYSERR_BADDEVICEID;
        return reply;
    }
    if (request.kind == Kind::AuxCaps) {
        AUXCAPS caps;
        FillCdAuxCaps(&caps);
        reply.text.assign(reinterpret_cast<const char*>(&caps), sizeof caps);
    } else if (request.kind == Kind::AuxGetVolume) {
        reply.fields[0] = engine_.Volume();
    } else {
        engine_.SetVolume(request.fields[0]);
    }
    return reply;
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

void DeviceService::Notify(UINT instance, HWND callback, WPARAM code) {
    auto owner = owners_.find(instance);
    if (owner == owners_.end() || !hooks_.notify) return;
    Reply note{Kind::Notify, static_cast<uint32_t>(code), {instance, callback, 0, 0}, {}};
    hooks_.notify(owner->second, note);
}

void DeviceService::Played(uint32_t from, uint32_t to, DWORD volume) {
    if (hooks_.played) hooks_.played(from, to, volume);
}

void DeviceService::TrayRequested(bool open) {
    if (hooks_.tray) hooks_.tray(open);
}

}  // namespace cdaudio
