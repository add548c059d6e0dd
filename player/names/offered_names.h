// Names a disc brings with it or that another program kept for it (its
// CD-Text, a CDDB file), offered in the editor before the user types any.
// Texts are Windows-1252, at most 40 characters each, as the editor holds them.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct TOfferedNames {
    std::string Artist;
    std::string Title;
    std::vector<std::string> Tracks;  // Tracks[0] is track 1
};

// The most characters a slot holds.
constexpr std::size_t FieldLimit = 40;

// One line of a field: a newline or TAB a source's value may hold becomes a
// space, and the text is cut to what a slot takes.
std::string FieldText(const std::string& text);

// Any source's artist, title and track names, each made a field's line.
template <class TNames>
TOfferedNames FieldTexts(const TNames& names) {
    TOfferedNames fields{FieldText(names.Artist), FieldText(names.Title), {}};
    for (const std::string& track : names.Tracks) fields.Tracks.push_back(FieldText(track));
    return fields;
}
