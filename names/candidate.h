// One answer a names service gave for a disc: what the editor offers in its
// list of answers and fills its fields with when the user picks it.
#pragma once
#include <string>
#include <vector>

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

    bool operator==(const TCandidate&) const = default;
};

// "MusicBrainz" or "CDDB server": how the answer is marked where it is kept.
const char* SourceName(TSource source);

}  // namespace names
