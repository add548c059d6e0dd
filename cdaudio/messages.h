// What each message between the programs and the device server means. The
// wire format (protocol.h) carries a kind, a device, a message, flags, four
// 32-bit fields and a text; this file is the only place that knows which
// field holds what: one builder and one reader for every request, reply and
// notification, used by both ends.
#pragma once
#include <string>

#include "cdaudio/protocol.h"
#include "platform/auxvol.h"

namespace cdaudio {

// What the server runs, as it tells a client that asks.
struct ServerInfo {
    int pid = 0;
    std::string text;  // "driver: ...", "output: ...", "error: ..." lines
};

namespace wire {

Request PingRequest();

// MCI commands: the parameter block travels in the fields (PackParams), in
// and out.
Request CommandRequest(UINT instance, UINT message, DWORD flags, const void* params);
Request OpenRequest();  // a shareable instance of the one device
Request TimeFormatRequest(UINT instance, DWORD format);
Reply CommandReply(DWORD result, UINT message, const void* params);
// A command refused before it reached the device: the block comes back as sent.
Reply RefusedCommandReply(const Request& request, DWORD result);
void ReadCommandReply(const Reply& reply, UINT message, void* params);
// The instance an MCI_OPEN reply hands out.
UINT OpenedInstance(const Reply& reply);

// MCI_INFO: the server answers into a buffer of its own, at most kMaxText
// bytes, and the text comes back in the reply. The reader refuses a text that
// does not fit the caller's buffer (MCIERR_PARAM_OVERFLOW) or that holds a
// zero or control byte (MCIERR_HARDWARE): the caller gets an empty text.
constexpr DWORD kMaxInfoReturn = kMaxText + 1;
Reply InfoTextReply(DWORD result, const MCI_INFO_PARMS& params);
DWORD ReadInfoTextReply(const Reply& reply, MCI_INFO_PARMS* params);

// A play with MCI_NOTIFY that ended: for the instance that asked, posted to
// its callback window.
struct Notification {
    UINT instance = 0;
    HWND callback = 0;
    WPARAM code = 0;
};
Reply NotificationMessage(const Notification& note);
Notification ReadNotification(const Reply& message);

// The auxiliary volume devices. Every reply's result is an MMSYSERR code.
Request AuxDeviceCountRequest();
Request AuxCapsRequest(UINT device);
Request AuxGetVolumeRequest(UINT device);
Request AuxSetVolumeRequest(UINT device, DWORD volume);
DWORD RequestedVolume(const Request& request);
Reply AuxDeviceCountReply(UINT count);
UINT ReadAuxDeviceCount(const Reply& reply);
Reply AuxCapsReply(UINT result, const AUXCAPS& caps);
// The result, or MMSYSERR_ERROR when a success does not carry a whole record.
UINT ReadAuxCaps(const Reply& reply, AUXCAPS* caps);
Reply AuxVolumeReply(UINT result, DWORD volume);
DWORD ReadAuxVolume(const Reply& reply);
Reply AuxResultReply(UINT result);

// What the server runs.
Request InfoRequest();
Reply InfoReply(const ServerInfo& info);
ServerInfo ReadInfo(const Reply& reply);

}  // namespace wire
}  // namespace cdaudio
