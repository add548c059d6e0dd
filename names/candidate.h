// One answer a names service gave for a disc: what the editor offers in its
// list of answers and fills its fields with when the user picks it.
#pragma once
#include <string>
#include <vector>

#include "cddb/xmcd.h"

namespace names {

enum class TSource { MusicBrainz, Cddb };

struct TCandidate {
    TSource Source = TSource::MusicBrainz;
    // In Windows-1252, as the editor and the title database hold text.
    std::string Artist;
    std::string Title;
    std::vector<std::string> Tracks;  // Tracks[0] is track 1
    std::string Year;                 // "1999", or empty
    std::string Where;                // a country ("GB") or a CDDB category ("rock"), or empty
    // What the local CDDB folder keeps of it: the names as the service
    // spelled them (UTF-8 where it sent UTF-8) and the year.
    cddb::TXmcdNames Kept;
    cddb::TXmcdDetails KeptDetails;
    // A MusicBrainz release's id, and whether the Cover Art Archive has
    // its front cover.
    std::string ReleaseId;
    bool HasFrontCover = false;

    bool operator==(const TCandidate&) const = default;
};

// "MusicBrainz" or "CDDB server": how the answer is marked where it is kept.
const char* SourceName(TSource source);

}  // namespace names
