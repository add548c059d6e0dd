// The MusicBrainz web service's answer to a disc id lookup in JSON
// (/ws/2/discid/<id>?inc=recordings+artist-credits&fmt=json): the releases
// that hold a disc with this id, each with its media and their tracks.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "names/candidate.h"

namespace names {

// One answer per release, official releases first and otherwise in the
// service's order. The tracks are those of the release's medium that carries
// this disc id (the first CD-like medium with trackCount tracks when none
// names it). Damaged or unexpected JSON gives no answers, never a failure.
std::vector<TCandidate> ReadMusicBrainzReply(std::string_view body, const std::string& discId, std::size_t trackCount);

}  // namespace names
