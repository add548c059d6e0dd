// The manager's substring search over all texts of a record, ASCII letters
// compared without regard to case.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "titledb/disc_record.h"

namespace titledb {

class TSlotSearch {
public:
    // upperNeedle is already upper-cased. An empty needle, or one longer
    // than a text can be, is contained in nothing.
    explicit TSlotSearch(std::string_view upperNeedle);

    // Whether any slot's text contains the needle. Bytes behind a text's zero
    // and matches across slot borders never count.
    bool AnySlotContains(const std::vector<TTitleText>& slots) const;
    // The same over count slots of 41 bytes back to back, where they lie.
    bool AnySlotContains(const char* slots, std::size_t count) const;

private:
    bool MatchesAt(const unsigned char* bytes) const;
    // Whether the match at `at` of the record's bytes lies within a text.
    bool WithinText(const unsigned char* bytes, std::size_t at) const;

    std::string needle_;
};

}  // namespace titledb
