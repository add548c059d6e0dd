// Artists that differ only in the case of ASCII letters are one artist: the
// artists list shows them once and the list file puts their discs together.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "titledb/ascii_case.h"

namespace manager {

// Numbers the artists a pass meets, 0, 1, 2 ..., one number for all the
// spellings that differ only in ASCII case. A pass over the database asks
// once per disc, 100k times for a large file, so the table is flat: the
// folded texts lie in one buffer and the slots hold numbers and hashes, with
// no allocation per artist and few cache lines touched per question.
class TArtistIndex {
public:
    static constexpr std::uint32_t None = UINT32_MAX;

    // The artist's number, or None when it was never added.
    std::uint32_t Find(std::string_view artist) const {
        if (slots_.empty()) return None;
        std::uint64_t hash = Hash(artist);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const TSlot& slot = slots_[at];
            if (slot.Number == None) return None;
            if (slot.Hash == hash && Matches(slot.Number, artist)) return slot.Number;
        }
    }

    // The artist's number, a new one when it was not there yet; inserted
    // tells which.
    std::uint32_t Add(std::string_view artist, bool& inserted) {
        if ((ends_.size() + 1) * 2 > slots_.size()) Grow();
        std::uint64_t hash = Hash(artist);
        std::size_t at = hash & mask_;
        for (; slots_[at].Number != None; at = (at + 1) & mask_) {
            if (slots_[at].Hash == hash && Matches(slots_[at].Number, artist)) {
                inserted = false;
                return slots_[at].Number;
            }
        }
        auto number = static_cast<std::uint32_t>(ends_.size());
        for (char c : artist) folded_ += titledb::AsciiUpper(c);
        ends_.push_back(folded_.size());
        slots_[at] = {hash, number};
        inserted = true;
        return number;
    }

    std::size_t Size() const { return ends_.size(); }

    void Clear() {
        slots_.clear();
        folded_.clear();
        ends_.clear();
        mask_ = 0;
    }

private:
    struct TSlot {
        std::uint64_t Hash = 0;
        std::uint32_t Number = None;
    };

    // FNV-1a over the folded bytes.
    static std::uint64_t Hash(std::string_view artist) {
        std::uint64_t hash = 14695981039346656037ull;
        for (char c : artist) hash = (hash ^ static_cast<unsigned char>(titledb::AsciiUpper(c))) * 1099511628211ull;
        return hash ^ (hash >> 29);
    }

    bool Matches(std::uint32_t number, std::string_view artist) const {
        std::size_t begin = number == 0 ? 0 : ends_[number - 1];
        std::string_view stored(folded_.data() + begin, ends_[number] - begin);
        if (stored.size() != artist.size()) return false;
        for (std::size_t i = 0; i < artist.size(); ++i)
            if (stored[i] != titledb::AsciiUpper(artist[i])) return false;
        return true;
    }

    void Grow() {
        std::vector<TSlot> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, TSlot{});
        mask_ = slots_.size() - 1;
        for (const TSlot& slot : old) {
            if (slot.Number == None) continue;
            std::size_t at = slot.Hash & mask_;
            while (slots_[at].Number != None) at = (at + 1) & mask_;
            slots_[at] = slot;
        }
    }

    std::vector<TSlot> slots_;  // a power of two, at most half full
    std::size_t mask_ = 0;
    std::string folded_;             // every artist's upper-cased text, back to back
    std::vector<std::size_t> ends_;  // where each artist's text ends in folded_
};

}  // namespace manager
