// Bringing a remembered play back on a device server that was started after
// the one that played it died: what the new server's disc looks like, the
// claim that lets one program only do it, and the commands that do it.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>

#include "cdaudio/client/play_memory.h"
#include "cdaudio/wire/wire.h"

namespace cdaudio {

// One request on the connection and its reply (nullopt when none came).
using ServerCall = std::function<std::optional<wire::Reply>(const wire::Request&)>;

// An MCI_STATUS item of the instance `remote` on the server.
std::optional<DWORD> ReadStatus(const ServerCall& call, UINT remote, DWORD item, DWORD track = 0);
// The disc as the instance sees it in its time format; nothing without a
// disc or an answer.
std::optional<DiscMap> ReadDiscMap(const ServerCall& call, UINT remote, DWORD timeFormat);

// Every program that lost its server with a play running may reach the new
// one, but only the first to arrive brings its play back: it takes the
// claim for that server's process id and holds the claim's lock while it
// restores, and every later program finds the claim taken. The claim lives
// in the runtime folder, beside the server's socket.
class RestoreClaim {
public:
    RestoreClaim(const std::filesystem::path& runtime, int server);
    ~RestoreClaim();
    RestoreClaim(const RestoreClaim&) = delete;
    RestoreClaim& operator=(const RestoreClaim&) = delete;
    bool Granted() const { return granted_; }

private:
    int lock_ = -1;
    bool granted_ = false;
};

// Plays the remembered play again on the instance `remote` (in its time
// format, on `disc`): from where it had got to, to its own end, with its
// notification; a paused one is played and paused at once, the way the
// player itself moves a paused drive. False when the server refuses.
bool BringBack(const ServerCall& call, UINT remote, DWORD timeFormat, const DiscMap& disc,
               const PlayMemory::Restore& restore);

}  // namespace cdaudio
