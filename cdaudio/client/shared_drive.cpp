#include "cdaudio/client/shared_drive.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "cdaudio/client/client.h"
#include "cdaudio/wire/device_type.h"
#include "platform/auxvol.h"
#include "platform/mci.h"

namespace cdaudio {
namespace {

using wire::Request;

// The MCI and volume backends of a program that uses the shared drive: they
// forward each call to the device server, keeping this process's device ids
// stable across a reconnect (the server hands out its own).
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
    DWORD Open(MCI_OPEN_PARMS* params);
    std::optional<wire::Reply> Call(wire::Request request, UINT localId = 0);
    bool Reconnect();
    bool Reopen();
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
    std::string openProblem_;  // guarded by mapMutex_
};

}  // namespace

DWORD SharedDrive::SendCommand(UINT deviceId, UINT message, DWORD flags, void* params) {
    if (message == MCI_OPEN) return Open(static_cast<MCI_OPEN_PARMS*>(params));
    {
        std::lock_guard lock(mapMutex_);
        if (!instances_.count(deviceId)) return MCIERR_INVALID_DEVICE_ID;
    }
    auto reply = Call(wire::CommandRequest(0, message, flags, params), deviceId);
    if (message == MCI_CLOSE) {
        std::lock_guard lock(mapMutex_);
        instances_.erase(deviceId);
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

std::optional<wire::Reply> SharedDrive::Call(Request request, UINT localId) {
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
        if (auto reply = connection_.Call(request)) return reply;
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
    for (int tries = 0; tries < 3; ++tries) {
        if (!connection_.Connect()) return false;
        if (Reopen()) return true;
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
    }
    if (local) platform::MciNotify(note.callback, note.code, local);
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
