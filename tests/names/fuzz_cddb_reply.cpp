// Feeds arbitrary bytes to the readers of a CDDB server's query and read
// replies, and the text conversion they use.
#include <cstdint>
#include <string_view>

#include "names/cddb_reply.h"
#include "names/closest_ansi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const names::TCddbMatch& match : names::ReadCddbQueryReply(bytes))
        if (match.DiscId.size() != 8) __builtin_trap();
    names::ReadCddbReadReply(bytes, "rock");
    names::ClosestAnsi(bytes);
    return 0;
}
