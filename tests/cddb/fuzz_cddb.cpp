// Feeds arbitrary bytes to the xmcd reader and to the reader of the player's
// list of tables of contents, and writes what was read back out.
#include <cstdint>
#include <string_view>

#include "cddb/toc_file.h"
#include "cddb/xmcd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    cddb::TXmcdFile file = cddb::ReadXmcd(bytes);
    cddb::TToc toc{file.Offsets, file.Offsets.empty() ? 0 : file.Offsets.back() + 1};
    if (toc.Valid()) cddb::ReadXmcd(cddb::WriteXmcd(toc, file.Names));
    for (const cddb::TToc& listed : cddb::ReadTocList(bytes)) cddb::DiscId(listed);
    return 0;
}
