// A tiny writer of title database files, written from the byte layout alone
// and sharing no code with the library: 4 bytes of disc length, low byte
// first, 1 byte of track count, then n + 2 slots of 41 bytes each. A slot's
// bytes are copied verbatim into 41 zero bytes, so a test can put bytes
// behind a text's zero or leave the zero out. And where a store must put a
// record, from the same layout.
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

inline std::size_t Length(std::uint8_t trackCount) { return 5 + 41 * (trackCount + 2u); }

// Where a store of the record with this key must write it in the file
// `bytes`: over the record whose 5 key bytes equal it, even one cut short
// by the end of the file; else where the walk from key to key ends: the
// file's end, the start of fewer than 5 bytes behind the last record, or
// the end a record cut short by the file's end would have.
struct Place {
    bool matched;
    std::size_t offset;
};
inline Place PlaceFor(const std::string& bytes, const std::string& key) {
    std::size_t offset = 0;
    while (bytes.size() - offset >= 5) {
        const std::size_t next = offset + Length(static_cast<std::uint8_t>(bytes[offset + 4]));
        if (bytes.compare(offset, 5, key) == 0) return {true, offset};
        if (next > bytes.size()) return {false, next};
        offset = next;
    }
    return {false, offset};
}

// The file after a store of `record` (key and slots) into `bytes`: the
// record written at its place, zeros in any gap before it.
inline std::string AfterStore(const std::string& bytes, const std::string& record) {
    const std::size_t at = PlaceFor(bytes, record.substr(0, 5)).offset;
    std::string after = bytes.substr(0, at);
    after.resize(at, '\0');
    after += record;
    if (after.size() < bytes.size()) after += bytes.substr(after.size());
    return after;
}

}  // namespace reference
