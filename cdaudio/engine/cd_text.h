// The texts a disc carries beside its audio (CD-Text, or a CUE sheet's
// TITLE, PERFORMER and SONGWRITER lines), kept as the bytes the medium holds.
#pragma once
#include <string>
#include <vector>

namespace cdaudio {

struct CdTextFields {
    std::string title;
    std::string performer;
    std::string songwriter;
    bool operator==(const CdTextFields&) const = default;
};

struct CdText {
    CdTextFields disc;
    std::vector<CdTextFields> tracks;  // tracks[0] is track 1
    std::string catalog;               // the disc's UPC/EAN, when given
    std::vector<std::string> isrc;     // per track, empty when not given
    bool operator==(const CdText&) const = default;
};

}  // namespace cdaudio
