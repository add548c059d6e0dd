// The front cover of a MusicBrainz release from the Cover Art Archive, as
// its 250-pixel JPEG thumbnail, with the limits of every request to a names
// service. Blocks until done: call it off the window's thread.
#pragma once
#include <atomic>
#include <optional>
#include <string>

#include "names/names_lookup.h"

namespace names {

// The thumbnails are small: anything larger is not one.
constexpr std::size_t MaxCoverSize = 1024 * 1024;

// "<CoverArtUrl>/release/<id>/front-250"; empty for an id that is not a
// MusicBrainz id (hex digits and dashes).
std::string FrontCoverUrl(const TLookupSettings& settings, const std::string& releaseId);

// The image's bytes: a JPEG the service answered with 200; nothing for
// anything else (no cover, a failure, the time limit, a cancel).
std::optional<std::string> FetchFrontCover(const TLookupSettings& settings, const std::string& releaseId,
                                           const std::atomic<bool>* cancel = nullptr);

}  // namespace names
