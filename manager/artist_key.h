// Artists that differ only in the case of ASCII letters are one artist: the
// artists list shows them once and the list file puts their discs together.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
// spellings that differ only in ASCII case. A pass asks once per disc, while
// the file's bytes stream through the caches, so a question touches little
// memory: the table maps an artist's folded hash to the first artist that
// had it, and the spellings lie one after the other in one string. Artists
// whose hash another artist had first (which FoldedHash makes all but
// impossible) are kept aside by their upper-cased text.
class TArtistIndex {
public:
    static constexpr std::uint32_t None = UINT32_MAX;
    using THashFunction = std::uint64_t (*)(std::string_view);

    // hash is FoldedHash but in tests, which give one that collides.
    explicit TArtistIndex(THashFunction hash = FoldedHash) : hash_(hash) {}

    // The artist's number, or None when it was never added.
    std::uint32_t Find(std::string_view artist) const {
        auto found = numbers_.find(hash_(artist));
        if (found == numbers_.end()) return None;
        if (titledb::EqualsIgnoringAsciiCase(Spelling(found->second), artist)) return found->second;
        auto aside = collided_.find(Folded(artist));
        return aside == collided_.end() ? None : aside->second;
    }

    // The artist's number, a new one when it was not there yet; inserted
    // tells which.
    std::uint32_t Add(std::string_view artist, bool& inserted) {
        auto [found, fresh] = numbers_.try_emplace(hash_(artist), Size());
        if (!fresh && titledb::EqualsIgnoringAsciiCase(Spelling(found->second), artist)) {
            inserted = false;
            return found->second;
        }
        if (!fresh) {
            auto [aside, freshAside] = collided_.try_emplace(Folded(artist), Size());
            if (!freshAside) {
                inserted = false;
                return aside->second;
            }
        }
        inserted = true;
        spellings_.append(artist);
        ends_.push_back(static_cast<std::uint32_t>(spellings_.size()));
        return Size() - 1;
    }

    // The spelling the artist was added with.
    std::string_view Spelling(std::uint32_t number) const {
        std::uint32_t start = number == 0 ? 0 : ends_[number - 1];
        return std::string_view(spellings_).substr(start, ends_[number] - start);
    }

    // Room for about count artists, so that adding them moves nothing.
    void Reserve(std::size_t count) {
        numbers_.reserve(count);
        ends_.reserve(count);
    }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(ends_.size()); }
    // The bytes of all the spellings.
    std::size_t SpellingBytes() const { return spellings_.size(); }
    void Clear() {
        numbers_.clear();
        collided_.clear();
        spellings_.clear();
        ends_.clear();
    }

private:
    static std::string Folded(std::string_view artist) {
        std::string folded(artist);
        for (char& c : folded) c = titledb::AsciiUpper(c);
        return folded;
    }

    THashFunction hash_;
    std::unordered_map<std::uint64_t, std::uint32_t> numbers_;
    std::unordered_map<std::string, std::uint32_t> collided_;
    std::string spellings_;            // every artist's first spelling, one after the other
    std::vector<std::uint32_t> ends_;  // where each ends in spellings_
};

}  // namespace manager
