// The record layout of the title database file: a 5-byte key followed by
// n + 2 text slots of 41 bytes (title, track names 1 ... n, artist).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace titledb {

constexpr std::size_t KeySize = 5;
constexpr std::size_t SlotSize = 41;
constexpr std::size_t MaxTextLength = SlotSize - 1;

// Number of slots of a record with trackCount tracks: title, tracks, artist.
constexpr std::size_t SlotCount(std::uint8_t trackCount) { return std::size_t{trackCount} + 2; }

// Length in bytes of a whole record on disk.
constexpr std::size_t RecordSize(std::uint8_t trackCount) { return KeySize + SlotSize * SlotCount(trackCount); }

}  // namespace titledb

// A disc as the drive describes it: total length in MSF packing (byte 0
// minutes, byte 1 seconds, byte 2 frames, byte 3 zero) and track count.
// Two keys are equal when all five bytes on disk are equal.
struct TDiscKey {
    std::uint32_t DiscLength = 0;
    std::uint8_t TrackCount = 0;

    friend bool operator==(const TDiscKey&, const TDiscKey&) = default;

    std::array<std::uint8_t, titledb::KeySize> Encode() const;
    static TDiscKey Decode(const std::uint8_t* bytes);
};

// One 41-byte slot. Only the bytes before the first zero are the text; the
// bytes behind it are kept as they are and written back unchanged, so a file
// survives a read-modify-write byte for byte.
struct TTitleText {
    std::array<char, titledb::SlotSize> Bytes{};

    // The text: up to the first zero, and never more than 40 characters even
    // when a damaged slot holds no zero at all.
    std::string_view Text() const;

    // Writes at most 40 characters of text and one zero; the bytes behind
    // that zero stay untouched.
    void Assign(std::string_view text);
};

// A key and its n + 2 slots: slot 0 the title, 1 ... n the track names,
// n + 1 the artist.
struct TDiscRecord {
    TDiscKey Key;
    std::vector<TTitleText> Slots;
};
