// The vector search against the plainest search there is, on records full
// of near misses: every needle length, every place in a record, both widths.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "titledb/ascii_case.h"
#include "titledb/slot_search.h"

namespace {

using titledb::TSlotSearch;

// A slot's text ends at its zero or after 40 characters; the needle is
// already upper-case, the texts fold their ASCII letters.
bool PlainSearch(const std::vector<char>& slots, const std::string& needle) {
    if (needle.empty()) return false;
    for (std::size_t at = 0; at < slots.size(); at += titledb::SlotSize) {
        std::string text;
        for (std::size_t i = 0; i < titledb::MaxTextLength && slots[at + i] != '\0'; ++i)
            text += titledb::AsciiUpper(slots[at + i]);
        if (text.find(needle) != std::string::npos) return true;
    }
    return false;
}

// Few distinct bytes, so candidates (first and last character in place)
// are everywhere; zeros end texts early, and the bytes behind them are
// not zeros, so a match there must not count.
std::vector<char> RandomSlots(std::mt19937& rng, std::size_t count) {
    static const char bytes[] = {'a', 'b', 'A', 'B', ' ', '\xE1', '\xC1', '\0'};
    std::vector<char> slots(count * titledb::SlotSize);
    for (char& c : slots) c = bytes[rng() % sizeof bytes];
    return slots;
}

std::string RandomNeedle(std::mt19937& rng, std::size_t length) {
    static const char bytes[] = {'A', 'B', ' ', '\xC1', '\xE1'};
    std::string needle(length, ' ');
    for (char& c : needle) c = bytes[rng() % sizeof bytes];
    return needle;
}

TEST(SlotSearch, AgreesWithThePlainSearchAtEveryWidth) {
    std::mt19937 rng(7);
    int found = 0, checked = 0;
    for (std::size_t slots : {1u, 2u, 3u, 5u, 17u, 101u}) {
        for (int round = 0; round < 200; ++round) {
            const std::vector<char> record = RandomSlots(rng, slots);
            const std::string needle = RandomNeedle(rng, 1 + rng() % 6 + (round % 10 == 0 ? rng() % 35 : 0));
            const bool expected = PlainSearch(record, needle);
            for (auto width : {TSlotSearch::TWidth::Widest, TSlotSearch::TWidth::Narrow}) {
                SCOPED_TRACE(testing::Message() << slots << " slots, needle \"" << needle << "\", round " << round);
                EXPECT_EQ(TSlotSearch(needle, width).AnySlotContains(record.data(), slots), expected);
            }
            found += expected;
            ++checked;
        }
    }
    // Both answers must have been asked for often, or the table shows little.
    EXPECT_GT(found, checked / 10);
    EXPECT_LT(found, checked - checked / 10);
}

// One match, alone in an empty record, at every start a text allows: the
// vector steps, the last overlapping step and the byte loop each meet it.
TEST(SlotSearch, FindsAMatchAtEveryPlace) {
    for (std::size_t slots : {1u, 4u, 9u}) {
        for (std::size_t length : {1u, 2u, 7u, 16u, 33u, 40u}) {
            const std::string needle = std::string(length - 1, 'X') + "Y";
            for (std::size_t at = 0; at + length <= slots * titledb::SlotSize; ++at) {
                std::vector<char> record(slots * titledb::SlotSize, '\0');
                const std::size_t offset = at % titledb::SlotSize;
                if (offset + length > titledb::MaxTextLength) continue;  // would cross into the next slot
                for (std::size_t i = 0; i < offset; ++i) record[at - offset + i] = '-';
                for (std::size_t i = 0; i < length; ++i) record[at + i] = i + 1 == length ? 'y' : 'x';
                for (auto width : {TSlotSearch::TWidth::Widest, TSlotSearch::TWidth::Narrow}) {
                    SCOPED_TRACE(testing::Message() << slots << " slots, length " << length << " at " << at);
                    EXPECT_TRUE(TSlotSearch(needle, width).AnySlotContains(record.data(), slots));
                }
            }
        }
    }
}

}  // namespace
