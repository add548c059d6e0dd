// Feeds arbitrary bytes to the reader of the MusicBrainz disc id reply.
#include <cstdint>
#include <string_view>

#include "names/musicbrainz_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const names::TCandidate& answer : names::ReadMusicBrainzReply(bytes, "ohhlX44vA82K1SAvWfO52oJ_ZxQ-", 3))
        if (answer.Tracks.size() != 3) __builtin_trap();
    return 0;
}
