// A disc's front cover fetched on a worker thread so the window never waits,
// written beside the disc's xmcd file; the window is told by a posted
// message, as for a lookup's answers.
#pragma once
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "names/names_lookup.h"
#include "platform/winapi.h"

class TCoverFetch {
public:
    TCoverFetch() = default;
    ~TCoverFetch();
    TCoverFetch(const TCoverFetch&) = delete;
    TCoverFetch& operator=(const TCoverFetch&) = delete;

    // Fetches the release's front cover into `file` (forgetting any fetch
    // under way); `message` is posted to `notify` with the fetch's ticket
    // when it is done, whether or not a cover came.
    void Start(const names::TLookupSettings& settings, const std::string& releaseId, const std::filesystem::path& file,
               HWND notify, UINT message);
    // The file written, for that message; nothing when the fetch failed or
    // was forgotten since.
    std::optional<std::filesystem::path> Take(WPARAM ticket);
    void Forget();

private:
    struct TState {
        std::atomic<bool> Cancel{false};
        std::atomic<bool> Written{false};
        std::filesystem::path File;
    };
    std::shared_ptr<TState> Current;
    WPARAM Ticket = 0;
    std::vector<std::thread> Workers;  // joined when the player closes
};

// The folder of the disc image the CD device plays ([CD] in platform.ini),
// where a user's own cover.jpg or folder.jpg may lie; nothing for a drive.
std::optional<std::filesystem::path> DiscImageFolder();
