// Artists that differ only in the case of ASCII letters are one artist: the
// artists list shows them once and the list file puts their discs together.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "titledb/ascii_case.h"

namespace manager {

// FNV-1a over the upper-cased bytes: one value for every spelling of an
// artist, without making the upper-cased text.
inline std::uint64_t FoldedHash(std::string_view artist) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : artist) hash = (hash ^ static_cast<unsigned char>(titledb::AsciiUpper(c))) * 1099511628211ull;
    return hash ^ (hash >> 29);
}

// Numbers the artists a pass meets, 0, 1, 2 ..., one number for all the
// spellings that differ only in ASCII case. A pass asks once per disc, so a
// question makes no copy: the table's keys are views of the first spellings,
// hashed and compared without regard to case.
class TArtistIndex {
public:
    static constexpr std::uint32_t None = UINT32_MAX;

    // The artist's number, or None when it was never added.
    std::uint32_t Find(std::string_view artist) const {
        auto found = numbers_.find(artist);
        return found == numbers_.end() ? None : found->second;
    }

    // The artist's number, a new one when it was not there yet; inserted
    // tells which.
    std::uint32_t Add(std::string_view artist, bool& inserted) {
        auto found = numbers_.find(artist);
        inserted = found == numbers_.end();
        if (!inserted) return found->second;
        auto number = static_cast<std::uint32_t>(numbers_.size());
        numbers_.emplace(spellings_.emplace_back(artist), number);
        return number;
    }

    // The spelling the artist was added with.
    std::string_view Spelling(std::uint32_t number) const { return spellings_[number]; }

    // Room for about count artists, so that adding them moves nothing.
    void Reserve(std::size_t count) { numbers_.reserve(count); }
    std::size_t Size() const { return numbers_.size(); }
    void Clear() {
        numbers_.clear();
        spellings_.clear();
    }

private:
    struct THash {
        std::size_t operator()(std::string_view artist) const { return static_cast<std::size_t>(FoldedHash(artist)); }
    };
    struct TEqual {
        bool operator()(std::string_view a, std::string_view b) const { return titledb::EqualsIgnoringAsciiCase(a, b); }
    };

    std::unordered_map<std::string_view, std::uint32_t, THash, TEqual> numbers_;
    std::deque<std::string> spellings_;  // what the keys view; a deque never moves them
};

}  // namespace manager
