/*
 * Forwards MCI and volume calls to the device server over one connection and translates between
 * this process's device ids and the server's. Requests go through Call, which reconnects when
 * needed and fills in the server's id just before sending. callMutex_ is held for a whole call
 * including a reconnect, while mapMutex_ is held only briefly around instances_, because OnNotify
 * needs it too. Where both are held, callMutex_ is taken first, and that order must stay.
 */
#include "cdaudio/shared_drive.h"

#include <strings.h>

#include <cstring>

#include "cdaudio/cdaudio.h"

namespace cdaudio {

using wire::Kind;
using wire::Request;

// MCI_OPEN goes its own way because no local id exists yet. For other messages an id this process
// does not hold is refused without asking the server.
DWORD SharedDrive::SendCommand(UINT deviceId, UINT message, DWORD flags, void* params) {
    if (message == MCI_OPEN) return Open(static_cast<MCI_OPEN_PARMS*>(params));
    {
        std::lock_guard lock(mapMutex_);
        if (!instances_.count(deviceId)) return MCIERR_INVALID_DEVICE_ID;
    }
    Request request{Kind::Command, 0, message, flags, wire::PackParams(message, params)};
    auto reply = Call(request, deviceId);
    // The local id is forgotten whatever the server answered, even with no reply. A program can
    // thus close while the server is gone, and a later Reconnect does not open the instance again.
    if (message == MCI_CLOSE) {
        std::lock_guard lock(mapMutex_);
        instances_.erase(deviceId);
        return 0;
    }
    if (!reply) return MCIERR_HARDWARE_GONE;
    wire::UnpackParams(message, reply->fields, params);
    // The format is remembered only once the server has accepted it, since Reconnect replays it to
    // a new server.
    if (reply->result == 0 && message == MCI_SET && (flags & MCI_SET_TIME_FORMAT) && params) {
        std::lock_guard lock(mapMutex_);
        instances_[deviceId].timeFormat = static_cast<MCI_SET_PARMS*>(params)->dwTimeFormat;
    }
    return reply->result;
}

DWORD SharedDrive::Open(MCI_OPEN_PARMS* params) {
    if (!params) return MCIERR_MISSING_PARAMETER;
    if (!params->lpstrDeviceType || strcasecmp(params->lpstrDeviceType, "cdaudio") != 0)
        return MCIERR_INVALID_DEVICE_NAME;
    Request request{Kind::Command, 0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE, {}};
    auto reply = Call(request);
    if (!reply) return MCIERR_HARDWARE_GONE;
    if (reply->result != 0) return reply->result;
    std::lock_guard lock(mapMutex_);
    // Ids count up from 1 and are not handed out again after a close. 0 is kept free because Call
    // and OnNotify use it for "no instance".
    UINT local = nextLocal_++;
    instances_[local] = Instance{reply->fields[1], MCI_FORMAT_TMSF};
    params->wDeviceID = local;
    return 0;
}

// A `localId` of 0 sends request.device as it stands, which the open and the volume calls rely on.
// An empty result means that no reply came; a refusal by the server arrives as a reply with a
// nonzero result.
std::optional<wire::Reply> SharedDrive::Call(Request request, UINT localId) {
    std::lock_guard call(callMutex_);
    if (!connection_.Connected() && std::chrono::steady_clock::now() < unreachableUntil_) return std::nullopt;
    // A server that went away is started again once; the instances are opened
    // anew there (their state went with the old server). A server that lives
    // but is slow keeps its connection: its calls fail at once until it
    // answers again, so a window polling the drive never waits on it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connection_.Connected() && !Reconnect()) break;
        // The id is looked up anew on each attempt because Reconnect may have changed it: if local
        // 1 was remote 5 on the old server and is remote 2 on the new one, the second attempt must
        // send 2.
        if (localId) {
            std::lock_guard lock(mapMutex_);
            auto it = instances_.find(localId);
            if (it == instances_.end()) return std::nullopt;
            request.device = it->second.remote;
        }
        if (auto reply = connection_.Call(request)) return reply;
        if (connection_.Stalled()) return std::nullopt;
        connection_.Disconnect();
    }
    connection_.Disconnect();
    // A failure at 10.0 s makes calls before 11.0 s return at once, without trying to connect.
    unreachableUntil_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    return std::nullopt;
}

// Runs with callMutex_ already held, so it uses connection_.Call directly; going through
// SharedDrive::Call would lock that mutex twice. Only the open and its time format are restored,
// not a play that was under way.
bool SharedDrive::Reconnect() {
    // Set before Connect, so the handler is in place when the first notification can arrive.
    connection_.onNotify = [this](const wire::Reply& note) { OnNotify(note); };
    if (!connection_.Connect()) return false;
    std::map<UINT, Instance> reopened;
    {
        std::lock_guard lock(mapMutex_);
        // The loop works on a copy so that mapMutex_ is not held while waiting for the server.
        reopened = instances_;
    }
    for (auto& [local, instance] : reopened) {
        auto opened = connection_.Call({Kind::Command, 0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE, {}});
        // One instance that cannot be reopened gives up the whole connection. instances_ is still
        // unchanged then, so it never mixes ids of two servers.
        if (!opened || opened->result != 0) {
            connection_.Disconnect();
            return false;
        }
        instance.remote = opened->fields[1];
        connection_.Call({Kind::Command, instance.remote, MCI_SET, MCI_SET_TIME_FORMAT, {0, instance.timeFormat, 0, 0}});
    }
    std::lock_guard lock(mapMutex_);
    // An instance closed by another thread in the meantime must not come back, hence the check
    // before the indexing that would create it.
    for (auto& [local, instance] : reopened)
        if (instances_.count(local)) instances_[local].remote = instance.remote;
    return true;
}

// Maps the server's id in fields[0] back to the local one and drops the note if there is no match.
// mapMutex_ is released before MciNotify, so outside code does not run under it.
void SharedDrive::OnNotify(const wire::Reply& note) {
    UINT local = 0;
    {
        std::lock_guard lock(mapMutex_);
        for (const auto& [id, instance] : instances_)
            if (instance.remote == note.fields[0]) local = id;
    }
    if (local) platform::MciNotify(note.fields[1], note.result, local);
}

UINT SharedDrive::NumDevs() {
    auto reply = Call({Kind::AuxNumDevs, 0, 0, 0, {}});
    return reply ? reply->fields[0] : 0;
}

UINT SharedDrive::GetDevCaps(UINT deviceId, AUXCAPS* caps) {
    auto reply = Call({Kind::AuxCaps, deviceId, 0, 0, {}});
    if (!reply) return MMSYSERR_NODRIVER;
    if (reply->result != 0) return reply->result;
    // The struct travels as raw bytes, so a reply of another size is refused before it can be
    // copied over `caps`.
    if (reply->text.size() != sizeof(AUXCAPS)) return MMSYSERR_ERROR;
    std::memcpy(caps, reply->text.data(), sizeof(AUXCAPS));
    return MMSYSERR_NOERROR;
}

UINT SharedDrive::GetVolume(UINT deviceId, DWORD* volume) {
    auto reply = Call({Kind::AuxGetVolume, deviceId, 0, 0, {}});
    if (!reply) return MMSYSERR_NODRIVER;
    // On failure the caller's value is left untouched.
    if (reply->result == 0) *volume = reply->fields[0];
    return reply->result;
}

UINT SharedDrive::SetVolume(UINT deviceId, DWORD volume) {
    auto reply = Call({Kind::AuxSetVolume, deviceId, 0, 0, {volume, 0, 0, 0}});
    return reply ? reply->result : MMSYSERR_NODRIVER;
}

std::optional<ServerInfo> SharedDrive::Info() {
    auto reply = Call({Kind::Info, 0, 0, 0, {}});
    if (!reply) return std::nullopt;
    return ServerInfo{static_cast<int>(reply->fields[0]), reply->text};
}

namespace {
std::mutex installedMutex;
std::shared_ptr<SharedDrive> installed;
}  // namespace

// Both backends get the same object and so share one connection. A second call replaces the
// installed drive with a fresh one that knows no instances.
void UseSharedDrive() {
    auto drive = std::make_shared<SharedDrive>();
    {
        std::lock_guard lock(installedMutex);
        installed = drive;
    }
    platform::SetMciBackend(drive);
    platform::SetAuxBackend(drive);
}

std::optional<ServerInfo> SharedDriveInfo() {
    std::shared_ptr<SharedDrive> drive;
    {
        std::lock_guard lock(installedMutex);
        // The copied pointer keeps the drive alive during Info even if ReleaseSharedDrive runs
        // meanwhile, and the lock is not held while waiting for the server.
        drive = installed;
    }
    return drive ? drive->Info() : std::nullopt;
}

// Drops only the reference kept here; the platform's backends are not changed.
void ReleaseSharedDrive() {
    std::lock_guard lock(installedMutex);
    installed.reset();
}

}  // namespace cdaudio
