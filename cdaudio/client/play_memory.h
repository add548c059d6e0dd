// What a program's connection remembers of the play it started, so that a
// device server that dies under it is no more than a hiccup: the first
// program to reach the next server with its play still running starts the
// play again there (same end, same notification window, about where the
// music had got to), or leaves it paused where it was paused.
//
// Plain logic, no input or output: the shared drive tells it what the
// program's commands did and what the drive answered, and asks it what to
// bring back. Not thread-safe: the shared drive calls it under its lock.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/mci.h"

namespace cdaudio {

// The disc as status queries show it: each track's length (a track runs up
// to the next one's start, so the lengths alone place every track) and,
// when an MSF instance read it, where track 1 starts. Positions are kept as
// sectors from the start of track 1, so that they mean the same whatever
// time format the instance that saw them had.
struct DiscMap {
    std::vector<uint32_t> lengths;       // track 1 first
    std::optional<uint32_t> firstStart;  // sectors from the start of the program area

    uint32_t Length() const;
    // The same table of contents: the same tracks, to the sector.
    bool SameDisc(const DiscMap& other) const;
    // A position in the instance's time format, as sectors from track 1's start.
    std::optional<uint32_t> Offset(DWORD timeFormat, DWORD value) const;
    std::optional<DWORD> Value(DWORD timeFormat, uint32_t offset) const;
};

class PlayMemory {
public:
    using Clock = std::chrono::steady_clock;

    // What to do on a new server: play from `from` (sectors into the disc)
    // to `to` (none: as far as the disc plays), notifying `callback`; or,
    // paused, stand paused at `from`. `instance` is the program's own id.
    struct Restore {
        UINT instance = 0;
        bool paused = false;
        uint32_t from = 0;
        std::optional<uint32_t> to;
        std::optional<HWND> callback;
    };

    // A play the program's instance started on the server with process id
    // `server`: it stands at `start` now and runs to `to`.
    void Started(int server, UINT instance, const DiscMap& disc, uint32_t start, std::optional<uint32_t> to,
                 std::optional<HWND> notify, Clock::time_point now);
    // The instance paused the drive at `at`.
    void Paused(int server, UINT instance, const DiscMap& disc, uint32_t at);
    // The program's own command ended whatever the drive did (stop, door).
    void Ended();
    // The instance is closed: the server drops its notification unsent.
    void Closed(UINT instance);
    // A notification for the instance reached the program.
    void Noted(UINT instance, HWND callback);
    // The drive's answers to the program's status queries.
    void SawMode(DWORD mode);
    void SawPosition(DWORD timeFormat, DWORD value, Clock::time_point now);

    // The instance whose play is remembered, and whether the server with
    // process id `server` is the one it was made on.
    std::optional<UINT> Owner() const { return current_ ? std::optional<UINT>(current_->instance) : std::nullopt; }
    bool MadeOn(int server) const { return current_ && current_->server == server; }
    // What to bring back on the server `server` that shows `disc`, at `now`:
    // nothing when no play is remembered, when it was made on this very
    // server (which then still has it), or when the disc is another.
    std::optional<Restore> ToRestore(int server, const DiscMap& disc, Clock::time_point now) const;
    // The play is brought back on `server`: it is now the one remembered.
    void Restored(int server, const DiscMap& disc, const Restore& restore, Clock::time_point now);
    void Forget() { current_.reset(); }

private:
    struct Current {
        int server = 0;
        UINT instance = 0;
        DiscMap disc;
        bool paused = false;
        uint32_t start = 0;                 // where the play began (or stands paused)
        uint32_t seen = 0;                  // where it was last seen, and when
        Clock::time_point seenAt{};
        std::optional<uint32_t> to;
        std::optional<HWND> notify;         // its notification is still to come
    };
    std::optional<Current> current_;
};

}  // namespace cdaudio
