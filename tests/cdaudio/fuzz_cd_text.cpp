// Feeds arbitrary bytes to the CD-Text reader twice: as they come, and with
// every pack's CRC made right, so that inputs get past the checksums into
// libcdio's decoding of languages, charsets and strings; and every text that
// comes out to the conversion into ANSI.
#include <vector>

#include "cdaudio/engine/disc_text_ansi.h"
#include "cdaudio/server/cd_text_packs.h"

namespace {

void Convert(const std::optional<cdaudio::CdText>& text) {
    if (!text) return;
    for (const auto& fields : text->tracks) {
        cdaudio::AnsiFromDiscText(fields.title);
        cdaudio::AnsiFromDiscText(fields.performer);
    }
    cdaudio::AnsiFromDiscText(text->disc.title);
    cdaudio::AnsiFromDiscText(text->disc.performer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cdaudio::AnsiFromDiscText(std::string_view(reinterpret_cast<const char*>(data), size));
    Convert(cdaudio::DecodeCdTextPacks(data, size));
    std::vector<uint8_t> packs(data, data + size - size % cdaudio::kCdTextPackBytes);
    for (size_t at = 0; at < packs.size(); at += cdaudio::kCdTextPackBytes) {
        uint16_t crc = cdaudio::CdTextPackCrc(&packs[at]);
        packs[at + 16] = static_cast<uint8_t>(crc >> 8);
        packs[at + 17] = static_cast<uint8_t>(crc);
    }
    Convert(cdaudio::DecodeCdTextPacks(packs.data(), packs.size()));
    return 0;
}
