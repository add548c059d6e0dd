// A tiny writer of title database files, written from the byte layout alone
// and sharing no code with the library: 4 bytes of disc length, low byte
// first, 1 byte of track count, then n + 2 slots of 41 bytes each. A slot's
// bytes are copied verbatim into 41 zero bytes, so a test can put bytes
// behind a text's zero or leave the zero out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace reference {

struct Record {
    std::uint32_t discLength;
    std::uint8_t trackCount;
    std::vector<std::string> slots;  // n + 2: title, tracks 1 ... n, artist
};

inline std::string Bytes(const Record& record) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((record.discLength >> shift) & 0xFF);
    out += static_cast<char>(record.trackCount);
    for (std::size_t i = 0; i < record.trackCount + 2u; ++i) {
        std::string slot(41, '\0');
        if (i < record.slots.size()) slot.replace(0, record.slots[i].size(), record.slots[i]);
        out += slot;
    }
    return out;
}

inline std::string Bytes(const std::vector<Record>& records) {
    std::string out;
    for (const Record& record : records) out += Bytes(record);
    return out;
}

// A record whose texts are "T<key>", "<key>.<track>" and "A<key>".
inline Record Numbered(std::uint32_t discLength, std::uint8_t trackCount) {
    Record record{discLength, trackCount, {"T" + std::to_string(discLength)}};
    for (unsigned t = 1; t <= trackCount; ++t) record.slots.push_back(std::to_string(discLength) + "." + std::to_string(t));
    record.slots.push_back("A" + std::to_string(discLength));
    return record;
}

}  // namespace reference
