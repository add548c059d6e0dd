// Artists that differ only in the case of ASCII letters are one artist: the
// artists list shows them once and the list file puts their discs together.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "titledb/ascii_case.h"

namespace manager {

// Numbers the artists a pass meets, 0, 1, 2 ..., one number for all the
// spellings that differ only in ASCII case. A pass asks once per disc, so
// the question folds into one string kept for the purpose instead of a new
// one each time.
class TArtistIndex {
public:
    static constexpr std::uint32_t None = UINT32_MAX;

    // The artist's number, or None when it was never added.
    std::uint32_t Find(std::string_view artist) const {
        auto found = numbers_.find(Folded(artist));
        return found == numbers_.end() ? None : found->second;
    }

    // The artist's number, a new one when it was not there yet; inserted
    // tells which.
    std::uint32_t Add(std::string_view artist, bool& inserted) {
        auto [at, added] = numbers_.try_emplace(Folded(artist), static_cast<std::uint32_t>(numbers_.size()));
        inserted = added;
        return at->second;
    }

    std::size_t Size() const { return numbers_.size(); }
    void Clear() { numbers_.clear(); }

private:
    const std::string& Folded(std::string_view artist) const {
        folded_.assign(artist);
        for (char& c : folded_) c = titledb::AsciiUpper(c);
        return folded_;
    }

    std::unordered_map<std::string, std::uint32_t> numbers_;
    mutable std::string folded_;  // the last question, upper-cased
};

}  // namespace manager
