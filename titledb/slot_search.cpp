#include "titledb/slot_search.h"

#include <cstdint>
#include <cstring>

#include "titledb/ascii_case.h"

namespace titledb {

static_assert(sizeof(TTitleText) == SlotSize, "the slots of a record lie back to back");

namespace {

// Sixteen bytes at a time (GCC and Clang vector extensions, lowered to SSE2
// on x86-64 and to NEON on ARM): a search pass must keep up with reading the
// file, and a byte-by-byte loop is bound by the latency of each step.
using Lanes = std::uint8_t __attribute__((vector_size(16)));
constexpr std::size_t LaneCount = sizeof(Lanes);

Lanes Splat(std::uint8_t c) {
    Lanes v;
    for (std::size_t i = 0; i < LaneCount; ++i) v[i] = c;
    return v;
}

Lanes Load(const unsigned char* bytes) {
    Lanes v;
    std::memcpy(&v, bytes, LaneCount);
    return v;
}

// A needle character seen without regard to case: for a letter, setting bit
// 0x20 maps exactly its two cases to one value; any other byte must match as
// it is.
struct TFoldedChar {
    Lanes Bit;
    Lanes Value;

    explicit TFoldedChar(char c) {
        std::uint8_t bit = c >= 'A' && c <= 'Z' ? 0x20 : 0;
        Bit = Splat(bit);
        Value = Splat(static_cast<std::uint8_t>(c) | bit);
    }
    Lanes Matches(Lanes v) const { return reinterpret_cast<Lanes>((v | Bit) == Value); }
};

bool AnyLane(Lanes v, std::uint64_t half[2]) {
    std::memcpy(half, &v, LaneCount);
    return (half[0] | half[1]) != 0;
}

}  // namespace

TSlotSearch::TSlotSearch(std::string_view upperNeedle) {
    if (upperNeedle.size() <= MaxTextLength) needle_ = upperNeedle;
}

bool TSlotSearch::MatchesAt(const unsigned char* bytes) const {
    const char* needle = needle_.data();
    for (std::size_t i = 0, m = needle_.size(); i < m; ++i) {
        if (AsciiUpper(static_cast<char>(bytes[i])) != needle[i]) return false;
    }
    return true;
}

// A text ends at its zero, or after 40 characters. The match itself holds
// no zero (the needle has none), so it lies within the text when no zero
// comes before it in its slot.
bool TSlotSearch::WithinText(const unsigned char* bytes, std::size_t at) const {
    const std::size_t offset = at % SlotSize;
    return offset + needle_.size() <= MaxTextLength && !std::memchr(bytes + at - offset, 0, offset);
}

bool TSlotSearch::AnySlotContains(const std::vector<TTitleText>& slots) const {
    return AnySlotContains(reinterpret_cast<const char*>(slots.data()), slots.size());
}

bool TSlotSearch::AnySlotContains(const char* slots, std::size_t count) const {
    const std::size_t m = needle_.size();
    const std::size_t length = count * SlotSize;
    if (m == 0 || length < m) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(slots);
    const TFoldedChar first(needle_.front()), last(needle_.back());
    const std::size_t starts = length - m + 1;
    std::size_t at = 0;
    // Candidates are the starts where the first and the last character fit.
    for (; at + LaneCount <= starts; at += LaneCount) {
        std::uint64_t half[2];
        if (!AnyLane(first.Matches(Load(bytes + at)) & last.Matches(Load(bytes + at + m - 1)), half)) continue;
        for (std::size_t lane = 0; lane < LaneCount; ++lane) {
            bool candidate = (half[lane / 8] >> (lane % 8 * 8)) & 1;
            if (candidate && MatchesAt(bytes + at + lane) && WithinText(bytes, at + lane)) return true;
        }
    }
    for (; at < starts; ++at) {
        if (MatchesAt(bytes + at) && WithinText(bytes, at)) return true;
    }
    return false;
}

}  // namespace titledb
