// A simulated disc and drive described in a small text file, one statement a
// line, '#' starting a comment:
//
//   track 04:10:00            a track of 4 minutes 10 seconds (m:s:f or m:s)
//   track 00:30 data          a data track, which refuses to play
//   track 03:00 fails         every play that starts in this track fails
//   unreadable 2 00:10 00:12  sectors of track 2 from 0:10 up to 0:12 cannot be read
//   disc ready | none | notready
//   tray closed | open
//   eject yes | no
//   sound tones | silence
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cdaudio/engine/cd_text.h"
#include "cdaudio/engine/toc.h"

namespace cdaudio {

struct SimDisc {
    enum class DiscState { Ready, None, NotReady };
    struct Range {
        uint32_t from = 0;  // absolute sectors, end exclusive
        uint32_t to = 0;
    };

    Toc toc;
    std::vector<Range> unreadable;
    DiscState disc = DiscState::Ready;
    bool trayOpen = false;
    bool canEject = true;
    bool tones = true;
    std::optional<CdText> text = std::nullopt;  // given by tests only; the file format has none

    // A ready disc of audio tracks with these lengths ("m:s:f" or "m:s").
    static SimDisc FromLengths(const std::vector<std::string>& lengths);
    bool Unreadable(uint32_t frame) const;
};

struct SimParseResult {
    std::optional<SimDisc> disc;
    std::string error;  // "line N: ..." when disc is empty
};

SimParseResult ParseSimDisc(const std::string& text);
SimParseResult LoadSimDisc(const std::string& path);

}  // namespace cdaudio
