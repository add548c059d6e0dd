#include "cdaudio/messages.h"

#include <cstring>

namespace cdaudio::wire {

Request PingRequest() { return {Kind::Ping, 0, 0, 0, {}}; }

Request CommandRequest(UINT instance, UINT message, DWORD flags, const void* params) {
    return {Kind::Command, instance, message, flags, PackParams(message, params)};
}

Request OpenRequest() { return {Kind::Command, 0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE, {}}; }

Request TimeFormatRequest(UINT instance, DWORD format) {
    MCI_SET_PARMS set;
    set.dwTimeFormat = format;
    return CommandRequest(instance, MCI_SET, MCI_SET_TIME_FORMAT, &set);
}

Reply CommandReply(DWORD result, UINT message, const void* params) {
    return {Kind::Reply, result, PackParams(message, params), {}};
}

Reply RefusedCommandReply(const Request& request, DWORD result) { return {Kind::Reply, result, request.fields, {}}; }

void ReadCommandReply(const Reply& reply, UINT message, void* params) { UnpackParams(message, reply.fields, params); }

UINT OpenedInstance(const Reply& reply) {
    MCI_OPEN_PARMS open;
    UnpackParams(MCI_OPEN, reply.fields, &open);
    return open.wDeviceID;
}

Reply InfoTextReply(DWORD result, const MCI_INFO_PARMS& params) {
    Reply reply{Kind::Reply, result, PackParams(MCI_INFO, &params), {}};
    if (result == 0 && params.lpstrReturn) reply.text = params.lpstrReturn;
    return reply;
}

DWORD ReadInfoTextReply(const Reply& reply, MCI_INFO_PARMS* params) {
    if (!params || !params->lpstrReturn || params->dwRetSize == 0) return reply.result ? reply.result : MCIERR_MISSING_PARAMETER;
    params->lpstrReturn[0] = '\0';
    if (reply.result != 0) return reply.result;
    if (reply.text.size() >= params->dwRetSize) return MCIERR_PARAM_OVERFLOW;
    for (char c : reply.text)
        if (static_cast<unsigned char>(c) < 0x20) return MCIERR_HARDWARE;
    std::memcpy(params->lpstrReturn, reply.text.c_str(), reply.text.size() + 1);
    return 0;
}

// Instance first, then the callback window; the code rides in the result.
Reply NotificationMessage(const Notification& note) {
    return {Kind::Notify, static_cast<uint32_t>(note.code), {note.instance, note.callback, 0, 0}, {}};
}

Notification ReadNotification(const Reply& message) {
    return {message.fields[0], message.fields[1], message.result};
}

Request AuxDeviceCountRequest() { return {Kind::AuxNumDevs, 0, 0, 0, {}}; }
Request AuxCapsRequest(UINT device) { return {Kind::AuxCaps, device, 0, 0, {}}; }
Request AuxGetVolumeRequest(UINT device) { return {Kind::AuxGetVolume, device, 0, 0, {}}; }
Request AuxSetVolumeRequest(UINT device, DWORD volume) { return {Kind::AuxSetVolume, device, 0, 0, {volume, 0, 0, 0}}; }
DWORD RequestedVolume(const Request& request) { return request.fields[0]; }

Reply AuxDeviceCountReply(UINT count) { return {Kind::Reply, 0, {count, 0, 0, 0}, {}}; }
UINT ReadAuxDeviceCount(const Reply& reply) { return reply.fields[0]; }

// The record travels whole, as its bytes, in the text.
Reply AuxCapsReply(UINT result, const AUXCAPS& caps) {
    Reply reply{Kind::Reply, result, {}, {}};
    if (result == MMSYSERR_NOERROR) reply.text.assign(reinterpret_cast<const char*>(&caps), sizeof caps);
    return reply;
}

UINT ReadAuxCaps(const Reply& reply, AUXCAPS* caps) {
    if (reply.result != MMSYSERR_NOERROR) return reply.result;
    if (reply.text.size() != sizeof(AUXCAPS)) return MMSYSERR_ERROR;
    std::memcpy(caps, reply.text.data(), sizeof(AUXCAPS));
    return MMSYSERR_NOERROR;
}

Reply AuxVolumeReply(UINT result, DWORD volume) { return {Kind::Reply, result, {volume, 0, 0, 0}, {}}; }
DWORD ReadAuxVolume(const Reply& reply) { return reply.fields[0]; }
Reply AuxResultReply(UINT result) { return {Kind::Reply, result, {}, {}}; }

Request InfoRequest() { return {Kind::Info, 0, 0, 0, {}}; }

Reply InfoReply(const ServerInfo& info) {
    return {Kind::Reply, 0, {static_cast<uint32_t>(info.pid), 0, 0, 0}, info.text};
}

ServerInfo ReadInfo(const Reply& reply) { return {static_cast<int>(reply.fields[0]), reply.text}; }

}  // namespace cdaudio::wire
