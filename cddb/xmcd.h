// xmcd files, the format of CDDB entries as many CD tools keep them in a
// folder such as ~/.cddb: comment lines starting with '#' (among them the
// track frame offsets and the disc length), then KEY=value lines. A value
// too long for one line continues on further lines with the same key; "\n",
// "\t" and "\\" in a value stand for a newline, a TAB and a backslash.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cddb/disc_id.h"

namespace cddb {

// The names of a disc, in Windows-1252.
struct TXmcdNames {
    std::string Artist;
    std::string Title;
    std::vector<std::string> Tracks;  // Tracks[0] is track 1

    bool operator==(const TXmcdNames&) const = default;
};

// What a file may say besides the names: the disc's year ("1999", DYEAR),
// and whether the names are UTF-8 already, as a names service spelled them.
struct TXmcdDetails {
    std::string Year;
    bool Utf8 = false;

    bool operator==(const TXmcdDetails&) const = default;
};

struct TXmcdFile {
    std::vector<std::uint32_t> Offsets;  // from "# Track frame offsets:"
    std::uint32_t DiscSeconds = 0;       // from "# Disc length: N seconds"
    std::uint32_t Revision = 0;          // from "# Revision: N"
    std::vector<std::uint32_t> DiscIds;  // DISCID=, which may list several
    TXmcdNames Names;
};

// What the reader takes from outside bytes: a file is read up to this size,
// a longer line is skipped, one key's value (continuations included) is kept
// up to this length, and track names are taken for tracks 1 to 99 only, and
// only for tracks the offsets list when there are offsets.
constexpr std::size_t MaxFileSize = 256 * 1024;
constexpr std::size_t MaxLineLength = 4096;
constexpr std::size_t MaxValueLength = 1024;

// Reads any bytes without failing: what cannot be understood is left out.
// Valid UTF-8 is converted to Windows-1252; anything else is taken as
// Windows-1252 (ISO-8859-1) already. DTITLE "Artist / Title" is split at the
// first " / "; without one, artist and title are the same text.
TXmcdFile ReadXmcd(std::string_view bytes);

// An xmcd file in UTF-8 for this disc and these names, marked as ours. A
// file that replaces an earlier one for the disc carries the next revision,
// so that tools which keep the newer of two entries take it. Names that came
// from elsewhere (a names service) say where in a comment.
std::string WriteXmcd(const TToc& toc, const TXmcdNames& names, std::uint32_t revision = 0,
                      std::string_view source = {}, const TXmcdDetails& details = {});

// Whether a file was written by WriteXmcd (so replacing it loses nothing
// another program wrote).
bool WrittenByUs(std::string_view bytes);

}  // namespace cddb
