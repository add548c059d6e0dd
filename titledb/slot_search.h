// The manager's substring search over all texts of a record, ASCII letters
// compared without regard to case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "titledb/disc_record.h"

namespace titledb {

class TSlotSearch {
public:
    // How many bytes a step of the search looks at: the widest the
    // processor has, or the narrow steps every x86-64 and ARM processor has
    // (the answers are the same; tests compare the two).
    enum class TWidth { Widest, Narrow };

    // upperNeedle is already upper-cased. An empty needle, or one longer
    // than a text can be, is contained in nothing.
    explicit TSlotSearch(std::string_view upperNeedle, TWidth width = TWidth::Widest);

    // Whether any slot's text contains the needle. Bytes behind a text's zero
    // and matches across slot borders never count.
    bool AnySlotContains(const std::vector<TTitleText>& slots) const;
    // The same over count slots of 41 bytes back to back, where they lie.
    bool AnySlotContains(const char* slots, std::size_t count) const;

private:
    bool MatchesAt(const unsigned char* bytes) const;
    // Whether the needle lies at one of the starts at + i whose bit i is set.
    bool AnyCandidateMatches(const unsigned char* bytes, std::uint32_t candidates, std::size_t at) const;
    // The search over starts at ... starts - 1 in AVX2 steps of 32, as far as
    // whole steps go; `at` is left where the rest begins.
    bool AnyMatchWide(const unsigned char* bytes, std::size_t starts, std::size_t& at) const;
    // Whether the match at `at` of the record's bytes lies within a text.
    bool WithinText(const unsigned char* bytes, std::size_t at) const;

    std::string needle_;
    bool wide_ = false;
};

}  // namespace titledb
