// Replies of a server that speaks the CDDB protocol, as it sends them over
// HTTP: a first line with a three-digit code, then for some codes lines of
// data ending at a line holding only ".".
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "names/candidate.h"

namespace names {

struct TCddbMatch {
    std::string Category;  // "rock", "misc", ...: the server's folder for it
    std::string DiscId;    // 8 hex digits
    std::string Title;     // "Artist / Title", as the server lists it
};

// "cddb query": 200 (one exact match on the first line), 210 (exact
// matches) or 211 (inexact matches) give matches, best first; 202 (no
// match) and every other code or damaged reply give none.
std::vector<TCddbMatch> ReadCddbQueryReply(std::string_view body);

// "cddb read": 210 and the xmcd entry; nothing for any other reply or an
// entry without names.
std::optional<TCandidate> ReadCddbReadReply(std::string_view body, const std::string& category);

}  // namespace names
