#include "player/names/cover_fetch.h"

#include "names/cover_art.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "safefile/safe_write.h"

TCoverFetch::~TCoverFetch() {
    Forget();
    for (std::thread& worker : Workers) worker.join();
}

void TCoverFetch::Start(const names::TLookupSettings& settings, const std::string& releaseId,
                        const std::filesystem::path& file, HWND notify, UINT message) {
    Forget();
    auto state = std::make_shared<TState>();
    state->File = file;
    Current = state;
    WPARAM ticket = ++Ticket;
    Workers.emplace_back([state, settings, releaseId, notify, message, ticket] {
        std::optional<std::string> image = names::FetchFrontCover(settings, releaseId, &state->Cancel);
        if (image && !state->Cancel) {
            safefile::FileReplacer file;
            state->Written = file.Open(state->File, {}) && file.Write(*image) && file.Commit();
        }
        if (!state->Cancel) PostMessage(notify, message, ticket, 0);
    });
}

std::optional<std::filesystem::path> TCoverFetch::Take(WPARAM ticket) {
    if (!Current || ticket != Ticket) return std::nullopt;
    std::shared_ptr<TState> state = std::move(Current);
    if (!state->Written) return std::nullopt;
    return state->File;
}

void TCoverFetch::Forget() {
    if (Current) Current->Cancel = true;
    Current.reset();
}

// Driver=image with Image=, or a Device that is an image libcdio opens.
std::optional<std::filesystem::path> DiscImageFolder() {
    std::string settings = platform::ResolvePlatformFile("platform.ini").string();
    std::string driver = platform::ReadProfileString("CD", "Driver", "", settings);
    std::string image = driver == "image" ? platform::ReadProfileString("CD", "Image", "", settings)
                                          : platform::ReadProfileString("CD", "Device", "", settings);
    std::filesystem::path path(image);
    std::string extension = path.extension().string();
    bool isImage = driver == "image" || extension == ".cue" || extension == ".toc" || extension == ".nrg";
    if (image.empty() || !isImage) return std::nullopt;
    return path.parent_path();
}
