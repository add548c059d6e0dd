// Names a disc brings with it or that another program kept for it (its
// CD-Text, a CDDB file), offered in the editor before the user types any.
// Texts are Windows-1252, at most 40 characters each, as the editor holds them.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct TOfferedNames {
    std::string Artist;
    std::string Title;
    std::vector<std::string> Tracks;  // Tracks[0] is track 1
};
