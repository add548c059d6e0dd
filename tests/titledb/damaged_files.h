// Database files built from a fuzzer's bytes, well formed and then damaged,
// for the fuzz target and for the tests that go through the same damage in
// order: well-formed records as the player writes them, then bytes flipped
// or set, runs zeroed, bytes cut out or put in, the end cut off.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/titledb/reference_writer.h"

namespace damaged {

// Reads the input front to back; zeros once it runs out.
struct TInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::size_t Word() { return Byte() | std::size_t{Byte()} << 8; }
    bool Empty() const { return at >= size; }
};

// Records as the player writes them: plausible keys, texts behind which the
// slots are zero, one to eight of them with up to 24 tracks.
inline std::string WellFormedFile(TInput& in) {
    std::string file;
    const int records = 1 + in.Byte() % 8;
    for (int r = 0; r < records; ++r) {
        reference::Record record{0x00010000u + 0x0100u * static_cast<unsigned>(r) + in.Byte() % 60u,
                                 std::uint8_t(in.Byte() % 25), {}};
        for (unsigned slot = 0; slot < record.trackCount + 2u; ++slot)
            record.slots.push_back("R" + std::to_string(r) + " slot " + std::to_string(slot));
        file += reference::Bytes(record);
    }
    return file;
}

enum TDamageKind { Flip, Set, Zero, CutOut, PutIn, CutTheEnd, DamageKinds };

// One damage of a kind at a byte, with a value that says how (the byte set,
// the length of a run).
inline void DamageOnce(std::string& file, int kind, std::size_t at, std::uint8_t value) {
    if (file.empty()) return;
    at %= file.size();
    switch (kind) {
    case Flip: file[at] = static_cast<char>(file[at] ^ (value | 1)); break;
    case Set: file[at] = static_cast<char>(value); break;
    case Zero: file.replace(at, std::min<std::size_t>(value, file.size() - at), std::min<std::size_t>(value, file.size() - at), '\0'); break;
    case CutOut: file.erase(at, std::min<std::size_t>(value % 64 + 1, file.size() - at)); break;
    case PutIn: file.insert(at, std::string(value % 64 + 1, static_cast<char>(value))); break;
    default: file.resize(at); break;
    }
}

// Damage of every kind the rest of the input asks for, anywhere.
inline void Damage(std::string& file, TInput& in) {
    for (int step = 0; step < 4 && !in.Empty() && !file.empty(); ++step) {
        const std::uint8_t kind = in.Byte();
        const std::size_t at = in.Word();
        const std::uint8_t value = in.Byte();
        DamageOnce(file, kind % DamageKinds, at, value);
    }
}

}  // namespace damaged
