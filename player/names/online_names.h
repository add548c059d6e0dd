// Names for an unknown disc from the network (MusicBrainz and a CDDB
// server), looked up on a worker thread so the window never waits: the
// result is posted back to a window, which takes it on its own thread.
// Nothing is sent before the user said yes, once, to the question the
// player asks the first time it could look a disc up.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cddb/disc_id.h"
#include "names/names_lookup.h"
#include "platform/winapi.h"

// [Names] Online= in SORVAN.INI: 1 yes, 0 no, absent not asked yet.
enum class TOnlineAnswer { Unasked, Yes, No };
TOnlineAnswer OnlineAnswer();
void SetOnlineAnswer(bool yes);

// Asks the user when not asked yet and keeps the answer; whether names may
// be looked up on the internet.
bool OnlineAllowed(HWND owner);

// The services and the user's CDDB address from [Names] in SORVAN.INI, the
// public services by default.
names::TLookupSettings OnlineSettings();

// The user's browser at the page given, without waiting for it.
void OpenInBrowser(const std::string& url);

class TOnlineLookup {
public:
    TOnlineLookup() = default;
    ~TOnlineLookup();
    TOnlineLookup(const TOnlineLookup&) = delete;
    TOnlineLookup& operator=(const TOnlineLookup&) = delete;

    // Starts a lookup (forgetting any running one); each time a service's
    // answers are in, `message` is posted to `notify` with the lookup's
    // ticket as wParam, the last time when the lookup is finished.
    void Start(const cddb::TToc& toc, HWND notify, UINT message);
    // The answers so far for that message; nothing when it belongs to a
    // lookup that was forgotten since, or when an earlier message already
    // took what it brought.
    std::optional<names::TLookupResult> Take(WPARAM ticket);
    void Forget();
    bool Running() const { return Current != nullptr; }

private:
    struct TState {
        std::atomic<bool> Cancel{false};
        std::mutex Lock;
        std::optional<names::TLookupResult> Result;
    };
    std::shared_ptr<TState> Current;
    WPARAM Ticket = 0;
    std::vector<std::thread> Workers;  // joined when the player closes
};
