// CD-Text as a drive reads it from the disc's lead-in: 18-byte packs, each
// guarded by its own CRC. libcdio decodes the packs (languages, character
// sets, strings spread over packs) but takes every pack on trust, so the
// checksums are checked here first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "cdaudio/engine/cd_text.h"

namespace cdaudio {

constexpr size_t kCdTextPackBytes = 18;

// The CRC a sound pack stores in its last two bytes (high byte first).
uint16_t CdTextPackCrc(const uint8_t* pack);

// The packs without the drive's 4-byte header. Nothing when there are none,
// when the size is not a whole number of packs, or when any pack fails its
// CRC: a damaged block gives no names rather than wrong ones. Texts come out
// as UTF-8, the English block when the disc has one, else its first.
std::optional<CdText> DecodeCdTextPacks(const uint8_t* packs, size_t size);

}  // namespace cdaudio
