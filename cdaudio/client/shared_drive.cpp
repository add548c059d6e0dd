#include "cdaudio/client/shared_drive.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "cdaudio/client/client.h"
#include "cdaudio/client/drive_mirror.h"
#include "cdaudio/client/play_memory.h"
#include "cdaudio/client/play_restore.h"
#include "cdaudio/wire/device_type.h"
#include "platform/auxvol.h"
#include "platform/files.h"
#include "platform/mci.h"

namespace cdaudio {
namespace {

using wire::Request;

// The MCI and volume backends of a program that uses the shared drive: they
// forward each command to the device server, keeping this process's device
// ids stable across a reconnect (the server hands out its own), and answer
// status queries from the mirror of the drive's state that the server keeps
// up to date. What the program's last play or pause was is remembered, so
// that a server that dies under it is followed by one that plays on.
class SharedDrive : public platform::MciBackend, public platform::AuxBackend {
public:
    ~SharedDrive() override = default;
    DWORD SendCommand(UINT deviceId, UINT message, DWORD flags, void* params) override;
    UINT NumDevs() override;
    UINT GetDevCaps(UINT deviceId, AUXCAPS* caps) override;
    UINT GetVolume(UINT deviceId, DWORD* volume) override;
    UINT SetVolume(UINT deviceId, DWORD volume) override;
    std::optional<ServerInfo> Info();
    std::string OpenProblem() override;
    std::string OutputProblem() override;

private:
    struct Instance {
        UINT remote = 0;
        DWORD timeFormat = MCI_FORMAT_TMSF;
    };
    // Called under callMutex_ with the request as sent and its reply.
    using FollowUp = std::function<void(const wire::Request&, const wire::Reply&)>;

    DWORD Open(MCI_OPEN_PARMS* params);
    std::optional<wire::Reply> Call(wire::Request request, UINT localId = 0, const FollowUp& followUp = {});
    bool Reconnect();
    bool Reopen();
    void Remember(UINT localId, const wire::Request& request, const wire::Reply& reply);
    void RememberPlay(UINT localId, const wire::Request& request, DWORD timeFormat);
    void RememberPause(UINT localId, UINT remote, DWORD timeFormat);
    void BringBackPlay();
    std::optional<wire::Reply> CallHere(const wire::Request& request) { return connection_.Call(request); }
    ServerCall Looking(DWORD timeFormat);
    std::optional<DWORD> MirroredStatus(UINT localId, DWORD flags, MCI_STATUS_PARMS* params);
    void SawStatus(DWORD timeFormat, DWORD flags, const MCI_STATUS_PARMS& status);
    std::optional<UINT> RemoteOpen();
    void OnNotify(const wire::Reply& note);

    std::mutex callMutex_;  // serialises calls and reconnects
    // After a server that neither answered nor could be restarted, commands
    // fail at once for a while instead of each waiting out the timeouts, so
    // a program polling the drive stays responsive.
    std::chrono::steady_clock::time_point unreachableUntil_{};
    std::mutex mapMutex_;   // guards instances_ and memory_ (used by the receiver thread)
    DriveMirror mirror_;
    ServerConnection connection_;
    std::map<UINT, Instance> instances_;
    PlayMemory memory_;
    UINT nextLocal_ = 1;
    std::string openProblem_;  // guarded by mapMutex_
};

}  // namespace

DWORD SharedDrive::SendCommand(UINT deviceId, UINT message, DWORD flags, void* params) {
    if (message == MCI_OPEN) return Open(static_cast<MCI_OPEN_PARMS*>(params));
    {
        std::lock_guard lock(mapMutex_);
        if (!instances_.count(deviceId)) return MCIERR_INVALID_DEVICE_ID;
    }
    // A status asked for its notification goes to the server, which sends it.
    if (message == MCI_STATUS && params && !(flags & MCI_NOTIFY))
        if (auto answered = MirroredStatus(deviceId, flags, static_cast<MCI_STATUS_PARMS*>(params))) return *answered;
    auto reply = Call(wire::CommandRequest(0, message, flags, params), deviceId,
                      [&](const wire::Request& sent, const wire::Reply& answer) { Remember(deviceId, sent, answer); });
    if (message == MCI_CLOSE) {
        std::lock_guard lock(mapMutex_);
        instances_.erase(deviceId);
        memory_.Closed(deviceId);
        return 0;
    }
    if (!reply) return MCIERR_HARDWARE_GONE;
    if (message == MCI_INFO) return wire::ReadInfoTextReply(*reply, static_cast<MCI_INFO_PARMS*>(params));
    wire::ReadCommandReply(*reply, message, params);
    if (reply->result == 0 && message == MCI_SET && (flags & MCI_SET_TIME_FORMAT) && params) {
        std::lock_guard lock(mapMutex_);
        instances_[deviceId].timeFormat = static_cast<MCI_SET_PARMS*>(params)->dwTimeFormat;
    }
    return reply->result;
}

DWORD SharedDrive::Open(MCI_OPEN_PARMS* params) {
    if (DWORD refused = CheckDeviceType(params)) return refused;
    auto reply = Call(wire::OpenRequest());
    // The server says why its drive could not be loaded in its info's
    // "error:" line; a server that cannot be reached, ServerProblem.
    std::string problem = !reply ? ServerProblem() : reply->result == 0 ? "" : ServerError(Info());
    {
        std::lock_guard lock(mapMutex_);
        openProblem_ = problem;
    }
    if (!reply) return MCIERR_HARDWARE_GONE;
    if (reply->result != 0) return reply->result;
    std::lock_guard lock(mapMutex_);
    UINT local = nextLocal_++;
    instances_[local] = Instance{wire::OpenedInstance(*reply), MCI_FORMAT_TMSF};
    params->wDeviceID = local;
    return 0;
}

std::optional<wire::Reply> SharedDrive::Call(Request request, UINT localId, const FollowUp& followUp) {
    std::lock_guard call(callMutex_);
    if (!connection_.Connected() && std::chrono::steady_clock::now() < unreachableUntil_) return std::nullopt;
    // A server that went away is started again once; the instances are opened
    // anew there (their state went with the old server). A server that lives
    // but is slow keeps its connection: its calls fail at once until it
    // answers again, so a window polling the drive never waits on it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connection_.Connected() && !Reconnect()) break;
        if (localId) {
            std::lock_guard lock(mapMutex_);
            auto it = instances_.find(localId);
            if (it == instances_.end()) return std::nullopt;
            request.device = it->second.remote;
        }
        if (auto reply = connection_.Call(request)) {
            mirror_.SetAnswering(true);
            if (followUp) followUp(request, *reply);
            return reply;
        }
        mirror_.SetAnswering(false);
        if (connection_.Stalled()) return std::nullopt;
        connection_.Disconnect();
    }
    connection_.Disconnect();
    unreachableUntil_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    return std::nullopt;
}

// A server on its way out (killed, its files not all closed yet) may still
// take a connection and then close it unanswered: that connection is
// dropped and the next server tried, instead of counting as a failed start.
bool SharedDrive::Reconnect() {
    connection_.onNotify = [this](const wire::Reply& note) { OnNotify(note); };
    connection_.onState = [this](const wire::Reply& message) {
        if (auto state = wire::ReadState(message)) mirror_.Update(*state);
    };
    connection_.onClosed = [this] { mirror_.Lost(); };
    for (int tries = 0; tries < 3; ++tries) {
        if (!connection_.Connect()) return false;
        if (Reopen()) {
            mirror_.SetAnswering(true);
            BringBackPlay();
            return true;
        }
        bool closed = connection_.Closed();
        connection_.Disconnect();
        if (!closed) return false;
    }
    return false;
}

// Opens this process's instances on the new connection; with none, the
// caller's own request finds out whether a living server took it.
bool SharedDrive::Reopen() {
    std::map<UINT, Instance> reopened;
    {
        std::lock_guard lock(mapMutex_);
        reopened = instances_;
    }
    for (auto& [local, instance] : reopened) {
        auto opened = connection_.Call(wire::OpenRequest());
        if (!opened || opened->result != 0) return false;
        instance.remote = wire::OpenedInstance(*opened);
        connection_.Call(wire::TimeFormatRequest(instance.remote, instance.timeFormat));
    }
    std::lock_guard lock(mapMutex_);
    for (auto& [local, instance] : reopened)
        if (instances_.count(local)) instances_[local].remote = instance.remote;
    return true;
}

void SharedDrive::OnNotify(const wire::Reply& message) {
    wire::Notification note = wire::ReadNotification(message);
    UINT local = 0;
    {
        std::lock_guard lock(mapMutex_);
        for (const auto& [id, instance] : instances_)
            if (instance.remote == note.instance) local = id;
        if (local) memory_.Noted(local, note.callback);
    }
    if (local) platform::MciNotify(note.callback, note.code, local);
}

// What a command the server carried out did to the drive. A play and a
// pause are remembered only once the follow-up queries have been answered:
// a notification that ends an earlier play comes before those answers, so
// it can never be taken for the end of the new one.
void SharedDrive::Remember(UINT localId, const wire::Request& request, const wire::Reply& reply) {
    if (reply.result != 0) return;
    DWORD timeFormat = MCI_FORMAT_TMSF;
    {
        std::lock_guard lock(mapMutex_);
        auto it = instances_.find(localId);
        if (it == instances_.end()) return;
        timeFormat = it->second.timeFormat;
    }
    switch (request.message) {
    case MCI_PLAY: return RememberPlay(localId, request, timeFormat);
    case MCI_PAUSE: return RememberPause(localId, request.device, timeFormat);
    case MCI_STOP: {
        std::lock_guard lock(mapMutex_);
        return memory_.Ended();
    }
    case MCI_SET:
        if (request.flags & (MCI_SET_DOOR_OPEN | MCI_SET_DOOR_CLOSED)) {
            std::lock_guard lock(mapMutex_);
            memory_.Ended();
        }
        return;
    case MCI_STATUS: {
        MCI_STATUS_PARMS status;
        wire::ReadCommandReply(reply, MCI_STATUS, &status);
        return SawStatus(timeFormat, request.flags, status);
    }
    default: return;
    }
}

// What a status showed of the drive tells whether this program's play still runs.
void SharedDrive::SawStatus(DWORD timeFormat, DWORD flags, const MCI_STATUS_PARMS& status) {
    std::lock_guard lock(mapMutex_);
    if (status.dwItem == MCI_STATUS_MODE) memory_.SawMode(status.dwReturn);
    if (status.dwItem == MCI_STATUS_POSITION && !(flags & MCI_TRACK))
        memory_.SawPosition(timeFormat, status.dwReturn, PlayMemory::Clock::now());
}

// A status answered from the mirror, as the server would answer it; nothing
// when the mirror cannot answer, and the server is asked.
std::optional<DWORD> SharedDrive::MirroredStatus(UINT localId, DWORD flags, MCI_STATUS_PARMS* params) {
    DWORD timeFormat = MCI_FORMAT_TMSF;
    {
        std::lock_guard lock(mapMutex_);
        auto it = instances_.find(localId);
        if (it == instances_.end()) return std::nullopt;
        timeFormat = it->second.timeFormat;
    }
    DWORD answer = 0;
    auto result = mirror_.Status(timeFormat, flags, *params, &answer);
    if (!result || *result != 0) return result;
    params->dwReturn = answer;
    SawStatus(timeFormat, flags, *params);
    return result;
}

// The server's requests as the follow-ups to a command send them, with the
// status queries answered from the mirror: it holds the command's outcome
// already, since the server sends that before its reply.
ServerCall SharedDrive::Looking(DWORD timeFormat) {
    return [this, timeFormat](const wire::Request& asked) -> std::optional<wire::Reply> {
        if (asked.kind == wire::Kind::Command && asked.message == MCI_STATUS && !(asked.flags & MCI_NOTIFY)) {
            MCI_STATUS_PARMS status;
            wire::UnpackParams(MCI_STATUS, asked.fields, &status);
            DWORD answer = 0;
            if (auto result = mirror_.Status(timeFormat, asked.flags, status, &answer)) {
                if (*result == 0) status.dwReturn = answer;
                return wire::CommandReply(*result, MCI_STATUS, &status);
            }
        }
        return CallHere(asked);
    };
}

// The play's range is read in sectors of the disc as it is now; a play that
// ended at once, or one that cannot be placed on the disc, is not kept.
void SharedDrive::RememberPlay(UINT localId, const wire::Request& request, DWORD timeFormat) {
    MCI_PLAY_PARMS play;
    wire::UnpackParams(MCI_PLAY, request.fields, &play);
    const ServerCall call = Looking(timeFormat);
    auto mode = ReadStatus(call, request.device, MCI_STATUS_MODE);
    auto position = ReadStatus(call, request.device, MCI_STATUS_POSITION);
    auto disc = mode == MCI_MODE_PLAY && position ? ReadDiscMap(call, request.device, timeFormat) : std::nullopt;
    std::optional<uint32_t> from, to;
    if (disc) from = disc->Offset(timeFormat, (request.flags & MCI_FROM) ? play.dwFrom : *position);
    if (disc && (request.flags & MCI_TO)) to = disc->Offset(timeFormat, play.dwTo);
    const auto now = PlayMemory::Clock::now();
    std::lock_guard lock(mapMutex_);
    if (!disc || !from || (!to && (request.flags & MCI_TO))) return memory_.Forget();
    std::optional<HWND> notify;
    if (request.flags & MCI_NOTIFY) notify = play.dwCallback;
    memory_.Started(connection_.ServerPid(), localId, *disc, *from, to, notify, now);
    memory_.SawPosition(timeFormat, *position, now);
}

// A pause of a stopped drive changes nothing, and leaves nothing to keep.
void SharedDrive::RememberPause(UINT localId, UINT remote, DWORD timeFormat) {
    const ServerCall call = Looking(timeFormat);
    auto mode = ReadStatus(call, remote, MCI_STATUS_MODE);
    auto position = ReadStatus(call, remote, MCI_STATUS_POSITION);
    auto disc = mode == MCI_MODE_PAUSE && position ? ReadDiscMap(call, remote, timeFormat) : std::nullopt;
    std::optional<uint32_t> at;
    if (disc) at = disc->Offset(timeFormat, *position);
    std::lock_guard lock(mapMutex_);
    if (!at) return memory_.Forget();
    memory_.Paused(connection_.ServerPid(), localId, *disc, *at);
}

// On a new server, the program whose play was running when the old one died
// brings it back, if it is the first to get there, the new server has not
// been set going by anyone yet, and the disc is the same. The server this
// program was connected to before, should it still run, closed the
// program's instances and with them the play's notification: nothing is
// left to bring back then.
void SharedDrive::BringBackPlay() {
    const int server = connection_.ServerPid();
    Instance owner;
    {
        std::lock_guard lock(mapMutex_);
        auto local = memory_.Owner();
        if (!local) return;
        auto it = instances_.find(*local);
        if (it == instances_.end() || memory_.MadeOn(server) || server == 0) return memory_.Forget();
        owner = it->second;
    }
    const ServerCall call = [this](const wire::Request& asked) { return CallHere(asked); };
    const ServerCall look = Looking(owner.timeFormat);
    std::optional<DiscMap> disc;
    std::optional<PlayMemory::Restore> restore;
    RestoreClaim claim(platform::RuntimeDirectory(), server);
    if (claim.Granted() && ReadStatus(look, owner.remote, MCI_STATUS_MODE) == MCI_MODE_STOP)
        disc = ReadDiscMap(look, owner.remote, owner.timeFormat);
    {
        std::lock_guard lock(mapMutex_);
        if (disc) restore = memory_.ToRestore(server, *disc, PlayMemory::Clock::now());
        if (!restore) return memory_.Forget();
    }
    bool restored = BringBack(call, owner.remote, owner.timeFormat, *disc, *restore);
    std::lock_guard lock(mapMutex_);
    if (restored) memory_.Restored(server, *disc, *restore, PlayMemory::Clock::now());
    else memory_.Forget();
}

UINT SharedDrive::NumDevs() {
    auto reply = Call(wire::AuxDeviceCountRequest());
    return reply ? wire::ReadAuxDeviceCount(*reply) : 0;
}

UINT SharedDrive::GetDevCaps(UINT deviceId, AUXCAPS* caps) {
    auto reply = Call(wire::AuxCapsRequest(deviceId));
    return reply ? wire::ReadAuxCaps(*reply, caps) : MMSYSERR_NODRIVER;
}

UINT SharedDrive::GetVolume(UINT deviceId, DWORD* volume) {
    auto reply = Call(wire::AuxGetVolumeRequest(deviceId));
    if (!reply) return MMSYSERR_NODRIVER;
    if (reply->result == 0) *volume = wire::ReadAuxVolume(*reply);
    return reply->result;
}

UINT SharedDrive::SetVolume(UINT deviceId, DWORD volume) {
    auto reply = Call(wire::AuxSetVolumeRequest(deviceId, volume));
    return reply ? reply->result : MMSYSERR_NODRIVER;
}

std::string SharedDrive::OpenProblem() {
    std::lock_guard lock(mapMutex_);
    return openProblem_;
}

// A server that cannot be reached is not an output's problem: the commands
// already fail and say so.
std::string SharedDrive::OutputProblem() {
    auto info = Info();
    return info ? InfoOutputProblem(info->text) : std::string();
}

std::optional<ServerInfo> SharedDrive::Info() {
    auto reply = Call(wire::InfoRequest());
    if (!reply) return std::nullopt;
    return wire::ReadInfo(*reply);
}

// The server's outputs say "(no sound)" while a lost sound server is sought
// again, and the null output, taken when none answered at the start, begins
// with "no sound".
std::string InfoOutputProblem(const std::string& infoText) {
    const std::string key = "output: ";
    size_t at = infoText.compare(0, key.size(), key) == 0 ? 0 : infoText.find("\n" + key);
    if (at == std::string::npos) return {};
    if (infoText[at] == '\n') ++at;
    size_t end = infoText.find('\n', at);
    std::string output = infoText.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
    if (output.rfind("sound server lost", 0) == 0) return "sound server lost";
    if (output.rfind("no sound", 0) == 0 || output.find("(no sound)") != std::string::npos) return "no sound server";
    return {};
}

namespace {
std::mutex installedMutex;
std::shared_ptr<SharedDrive> installed;
}  // namespace

void UseSharedDrive() {
    auto drive = std::make_shared<SharedDrive>();
    {
        std::lock_guard lock(installedMutex);
        installed = drive;
    }
    platform::SetMciBackend(drive);
    platform::SetAuxBackend(drive);
}

std::shared_ptr<platform::MciBackend> MakeSharedDrive() { return std::make_shared<SharedDrive>(); }

std::optional<ServerInfo> SharedDriveInfo() {
    std::shared_ptr<SharedDrive> drive;
    {
        std::lock_guard lock(installedMutex);
        drive = installed;
    }
    return drive ? drive->Info() : std::nullopt;
}

void UninstallDrive() {
    {
        std::lock_guard lock(installedMutex);
        installed.reset();
    }
    platform::SetMciBackend(nullptr);
    platform::SetAuxBackend(nullptr);
}

}  // namespace cdaudio
