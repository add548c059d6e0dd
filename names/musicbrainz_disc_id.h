// The MusicBrainz disc id of a table of contents (libdiscid computes it:
// SHA-1 over the first and last track numbers, the lead-out and 99 track
// offsets, in the service's base64 alphabet with '.', '_' and '-'), and the
// page of the service where a user attaches a disc it does not know yet.
#pragma once
#include <string>

#include "cddb/disc_id.h"

namespace names {

// Empty when the table of contents is not a valid disc.
std::string MusicBrainzDiscId(const cddb::TToc& toc);

// "<site>/cdtoc/attach?id=<disc id>&tracks=<n>&toc=1+<n>+<lead-out>+<offsets>"
// on the site given (the public service: "https://musicbrainz.org").
std::string MusicBrainzAttachUrl(const std::string& site, const cddb::TToc& toc);

}  // namespace names
