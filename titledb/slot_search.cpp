#include "titledb/slot_search.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "titledb/ascii_case.h"

namespace titledb {

static_assert(sizeof(TTitleText) == SlotSize, "the slots of a record lie back to back");

namespace {

// Sixteen bytes at a time (GCC and Clang vector extensions, lowered to SSE2
// on x86-64 and to NEON on ARM), and thirty-two where the processor has
// AVX2: a search pass must keep up with reading the file, and a
// byte-by-byte loop is bound by the latency of each step.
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

// The needle's first or last character as a byte to compare with, and the
// bit that folds case (0x20 for a letter: setting it maps exactly the two
// cases of that letter to one value; 0 for any other byte).
struct TFoldedByte {
    std::uint8_t Bit;
    std::uint8_t Value;
    explicit TFoldedByte(char c)
        : Bit(c >= 'A' && c <= 'Z' ? 0x20 : 0), Value(static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) | Bit)) {}
};

// The same in every lane.
struct TFoldedChar {
    Lanes Bit;
    Lanes Value;

    explicit TFoldedChar(char c) {
        const TFoldedByte byte(c);
        Bit = Splat(byte.Bit);
        Value = Splat(byte.Value);
    }
    Lanes Matches(Lanes v) const { return reinterpret_cast<Lanes>((v | Bit) == Value); }
};

// One bit per lane, set where the lane is all ones (a match).
std::uint32_t LaneBits(Lanes v) {
#if defined(__x86_64__)
    __m128i raw;
    std::memcpy(&raw, &v, LaneCount);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(raw));
#else
    std::uint32_t bits = 0;
    for (std::size_t lane = 0; lane < LaneCount; ++lane) bits |= static_cast<std::uint32_t>(v[lane] & 1) << lane;
    return bits;
#endif
}

}  // namespace

TSlotSearch::TSlotSearch(std::string_view upperNeedle, TWidth width) {
    if (upperNeedle.size() <= MaxTextLength) needle_ = upperNeedle;
#if defined(__x86_64__)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    wide_ = width == TWidth::Widest && hasAvx2;
#else
    (void)width;
#endif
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

bool TSlotSearch::AnyCandidateMatches(const unsigned char* bytes, std::uint32_t candidates, std::size_t at) const {
    for (; candidates != 0; candidates &= candidates - 1) {
        const std::size_t start = at + static_cast<std::size_t>(__builtin_ctz(candidates));
        if (MatchesAt(bytes + start) && WithinText(bytes, start)) return true;
    }
    return false;
}

#if defined(__x86_64__)
// The same candidates 32 starts to a step in one AVX2 register, on
// processors that have it: the pass then searches at about twice the speed
// the plain x86-64 build allows.
__attribute__((target("avx2"))) bool TSlotSearch::AnyMatchWide(const unsigned char* bytes, std::size_t starts,
                                                             std::size_t& at) const {
    const std::size_t m = needle_.size();
    const TFoldedByte first(needle_.front()), last(needle_.back());
    const __m256i firstBit = _mm256_set1_epi8(static_cast<char>(first.Bit));
    const __m256i firstValue = _mm256_set1_epi8(static_cast<char>(first.Value));
    const __m256i lastBit = _mm256_set1_epi8(static_cast<char>(last.Bit));
    const __m256i lastValue = _mm256_set1_epi8(static_cast<char>(last.Value));
    for (; at + 32 <= starts; at += 32) {
        const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + m - 1));
        const __m256i fit = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(head, firstBit), firstValue),
                                             _mm256_cmpeq_epi8(_mm256_or_si256(tail, lastBit), lastValue));
        const auto candidates = static_cast<std::uint32_t>(_mm256_movemask_epi8(fit));
        if (candidates != 0 && AnyCandidateMatches(bytes, candidates, at)) return true;
    }
    return false;
}
#endif

bool TSlotSearch::AnySlotContains(const std::vector<TTitleText>& slots) const {
    return AnySlotContains(reinterpret_cast<const char*>(slots.data()), slots.size());
}

bool TSlotSearch::AnySlotContains(const char* slots, std::size_t count) const {
    const std::size_t m = needle_.size();
    const std::size_t length = count * SlotSize;
    if (m == 0 || length < m) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(slots);
    const std::size_t starts = length - m + 1;
    std::size_t at = 0;
#if defined(__x86_64__)
    if (wide_ && AnyMatchWide(bytes, starts, at)) return true;
#endif
    // Candidates are the starts where the first and the last character fit,
    // 32 at a time: most steps have none, and those that have some visit
    // only them.
    const TFoldedChar first(needle_.front()), last(needle_.back());
    auto candidates = [&](std::size_t from) {
        return LaneBits(first.Matches(Load(bytes + from)) & last.Matches(Load(bytes + from + m - 1)));
    };
    auto anyMatch = [&](std::uint32_t bits, std::size_t from) { return bits != 0 && AnyCandidateMatches(bytes, bits, from); };
    for (; at + 2 * LaneCount <= starts; at += 2 * LaneCount) {
        if (anyMatch(candidates(at) | candidates(at + LaneCount) << LaneCount, at)) return true;
    }
    for (; at + LaneCount <= starts; at += LaneCount) {
        if (anyMatch(candidates(at), at)) return true;
    }
    // The last few starts in one step that overlaps the one before, its
    // starts already seen masked off: a byte loop over them would cost more
    // than the whole record's vector steps.
    if (at < starts && starts >= LaneCount) {
        const std::size_t from = starts - LaneCount, seen = at - from;
        if (anyMatch(candidates(from) >> seen << seen, from)) return true;
        at = starts;
    }
    for (; at < starts; ++at) {
        if (MatchesAt(bytes + at) && WithinText(bytes, at)) return true;
    }
    return false;
}

}  // namespace titledb
