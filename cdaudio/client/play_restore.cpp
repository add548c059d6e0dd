#include "cdaudio/client/play_restore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/msf.h"
#include "safefile/safe_read.h"
#include "safefile/safe_write.h"

namespace cdaudio {
namespace {

// Long enough for the first program's restore (a few calls), so that a
// second one that waits finds the claim taken rather than giving up early.
constexpr auto kClaimWait = std::chrono::seconds(3);

std::filesystem::path ClaimLockPath(const std::filesystem::path& runtime) { return runtime / "cdserver.restore"; }
// The process id of the last server a play was brought back on (or found
// not to need it).
std::filesystem::path ClaimPath(const std::filesystem::path& runtime) { return runtime / "cdserver.restored"; }

}  // namespace

std::optional<DWORD> ReadStatus(const ServerCall& call, UINT remote, DWORD item, DWORD track) {
    MCI_STATUS_PARMS status;
    status.dwItem = item;
    status.dwTrack = track;
    auto reply = call(wire::CommandRequest(remote, MCI_STATUS, MCI_STATUS_ITEM | (track ? MCI_TRACK : 0), &status));
    if (!reply || reply->result != 0) return std::nullopt;
    wire::ReadCommandReply(*reply, MCI_STATUS, &status);
    return status.dwReturn;
}

// Lengths come in MSF whatever the time format; a track's position comes in
// the instance's format, which says where track 1 starts only in MSF.
std::optional<DiscMap> ReadDiscMap(const ServerCall& call, UINT remote, DWORD timeFormat) {
    auto tracks = ReadStatus(call, remote, MCI_STATUS_NUMBER_OF_TRACKS);
    if (!tracks || *tracks == 0 || *tracks > 99) return std::nullopt;
    DiscMap disc;
    for (DWORD track = 1; track <= *tracks; ++track) {
        auto length = ReadStatus(call, remote, MCI_STATUS_LENGTH, track);
        if (!length) return std::nullopt;
        disc.lengths.push_back(cdtime::MsfToFrames(*length));
    }
    if (timeFormat == MCI_FORMAT_MSF) {
        auto start = ReadStatus(call, remote, MCI_STATUS_POSITION, 1);
        if (!start) return std::nullopt;
        disc.firstStart = cdtime::MsfToFrames(*start);
    }
    return disc;
}

RestoreClaim::RestoreClaim(const std::filesystem::path& runtime, int server) {
    lock_ = ::open(ClaimLockPath(runtime).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (lock_ < 0) return;
    const auto until = std::chrono::steady_clock::now() + kClaimWait;
    while (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() >= until) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string pid = std::to_string(server);
    auto claimed = safefile::ReadWholeFile(ClaimPath(runtime), 64, safefile::Overlong::Truncate);
    if (claimed && claimed->substr(0, claimed->find('\n')) == pid) return;
    granted_ = safefile::ReplaceFile(ClaimPath(runtime), pid + "\n", {safefile::Links::Refuse, 0600});
}

RestoreClaim::~RestoreClaim() {
    if (lock_ >= 0) ::close(lock_);
}

bool BringBack(const ServerCall& call, UINT remote, DWORD timeFormat, const DiscMap& disc,
               const PlayMemory::Restore& restore) {
    auto from = disc.Value(timeFormat, restore.from);
    std::optional<DWORD> to = restore.to ? disc.Value(timeFormat, *restore.to) : std::optional<DWORD>(0);
    if (!from || !to) return false;
    MCI_PLAY_PARMS play{restore.callback.value_or(0), *from, *to};
    DWORD flags = MCI_FROM | (restore.to ? MCI_TO : 0) | (restore.callback ? MCI_NOTIFY : 0);
    auto played = call(wire::CommandRequest(remote, MCI_PLAY, flags, &play));
    if (!played || played->result != 0) return false;
    if (!restore.paused) return true;
    MCI_GENERIC_PARMS pause{0};
    auto paused = call(wire::CommandRequest(remote, MCI_PAUSE, 0, &pause));
    return paused && paused->result == 0;
}

}  // namespace cdaudio
