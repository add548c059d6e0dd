#include "cdaudio/server/cd_text_packs.h"

#include <cdio/cdtext.h>

#include <memory>
#include <vector>

namespace cdaudio {
namespace {

bool PackIsSound(const uint8_t* pack) {
    uint16_t stored = static_cast<uint16_t>(pack[16] << 8 | pack[17]);
    return pack[0] >= 0x80 && pack[0] <= 0x8F && stored == CdTextPackCrc(pack);
}

std::string Field(const cdtext_t* text, cdtext_field_t field, track_t track) {
    const char* value = cdtext_get_const(text, field, track);
    return value ? value : "";
}

CdTextFields FieldsOf(const cdtext_t* text, track_t track) {
    return {Field(text, CDTEXT_FIELD_TITLE, track), Field(text, CDTEXT_FIELD_PERFORMER, track),
            Field(text, CDTEXT_FIELD_SONGWRITER, track)};
}

}  // namespace

// CRC-16 with the polynomial x^16 + x^12 + x^5 + 1, starting from zero,
// inverted.
uint16_t CdTextPackCrc(const uint8_t* pack) {
    uint16_t crc = 0;
    for (size_t i = 0; i < kCdTextPackBytes - 2; ++i) {
        crc ^= static_cast<uint16_t>(pack[i] << 8);
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return static_cast<uint16_t>(~crc);
}

std::optional<CdText> DecodeCdTextPacks(const uint8_t* packs, size_t size) {
    if (!packs || size == 0 || size % kCdTextPackBytes != 0) return std::nullopt;
    for (size_t at = 0; at < size; at += kCdTextPackBytes)
        if (!PackIsSound(packs + at)) return std::nullopt;
    std::vector<uint8_t> copy(packs, packs + size);  // libcdio wants to write
    std::unique_ptr<cdtext_t, void (*)(cdtext_t*)> text(cdtext_init(), cdtext_destroy);
    if (!text || cdtext_data_init(text.get(), copy.data(), copy.size()) != 0) return std::nullopt;
    cdtext_select_language(text.get(), CDTEXT_LANGUAGE_ENGLISH);
    CdText result;
    result.disc = FieldsOf(text.get(), 0);
    track_t last = cdtext_get_last_track(text.get());
    for (track_t track = 1; track <= last && track <= 99; ++track) result.tracks.push_back(FieldsOf(text.get(), track));
    return result;
}

}  // namespace cdaudio
