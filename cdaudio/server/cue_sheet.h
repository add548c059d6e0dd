// A CUE sheet as ripping and burning tools write it, read from its text
// alone: which files hold the disc, where each track and index lies in them,
// the gaps of silence the files leave out, and the disc's texts. Nothing here
// touches the files; DiscLayout turns a sheet and its files' lengths into a
// table of contents.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cdaudio/engine/cd_text.h"

namespace cdaudio {

struct CueFile {
    enum class Type { LittleEndianRaw, BigEndianRaw, Audio };  // BINARY, MOTOROLA, WAVE/FLAC/AIFF
    std::string name;  // as written, relative to the sheet's folder
    Type type = Type::LittleEndianRaw;
    int line = 0;
};

struct CueIndex {
    uint32_t number = 0;  // 0 starts the pregap, 1 the track
    uint32_t frame = 0;   // sectors from the start of its file
    size_t file = 0;      // into CueSheet::files
    int line = 0;
};

struct CueTrack {
    uint32_t number = 0;
    bool audio = true;
    uint32_t sectorBytes = 2352;  // bytes one sector takes in a raw file
    uint32_t pregap = 0;          // PREGAP: silent sectors not held by any file
    uint32_t postgap = 0;         // POSTGAP
    std::vector<CueIndex> indexes;  // ascending; always holds INDEX 01
    CdTextFields text;
    std::string isrc;
    int line = 0;
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
    CdTextFields text;
    std::string catalog;
};

struct CueError {
    int line = 0;  // 0: the sheet as a whole
    std::string message;
};

// Keywords in any case, LF or CRLF line ends, an optional UTF-8 byte-order
// mark; unknown keywords and REM lines are skipped.
std::variant<CueSheet, CueError> ParseCueSheet(std::string_view text);

}  // namespace cdaudio
