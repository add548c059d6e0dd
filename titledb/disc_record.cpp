/*
 * Packs keys and slot texts into their disk bytes and reads them back.
 */
#include "titledb/disc_record.h"

#include <algorithm>
#include <cstring>

std::array<std::uint8_t, titledb::KeySize> TDiscKey::Encode() const {
    // Lowest byte first: a DiscLength of 0x00203A05 gives 05 3A 20 00, then TrackCount.
    return {static_cast<std::uint8_t>(DiscLength), static_cast<std::uint8_t>(DiscLength >> 8),
            static_cast<std::uint8_t>(DiscLength >> 16), static_cast<std::uint8_t>(DiscLength >> 24),
            TrackCount};
}

// The caller must supply at least five readable bytes.
TDiscKey TDiscKey::Decode(const std::uint8_t* bytes) {
    TDiscKey key;
    key.DiscLength = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
                     std::uint32_t{bytes[3]} << 24;
    key.TrackCount = bytes[4];
    return key;
}

std::string_view TTitleText::Text() const {
    const char* begin = Bytes.data();
    const char* end = std::find(begin, begin + titledb::MaxTextLength, '\0');
    return {begin, static_cast<std::size_t>(end - begin)};
}

void TTitleText::Assign(std::string_view text) {
    // Longer text is cut to 40, so the zero lands at index 40 at most, the slot's last byte.
    std::size_t length = std::min(text.size(), titledb::MaxTextLength);
    std::memcpy(Bytes.data(), text.data(), length);
    Bytes[length] = '\0';
}
