// One number per artist, whatever the case of its ASCII letters, with the
// real hash and with one under which every artist collides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/artist_key.h"

namespace {

using manager::TArtistIndex;

std::uint64_t Colliding(std::string_view) { return 7; }

TEST(ArtistIndex, NumbersEachArtistOnceAndKeepsItsFirstSpelling) {
    for (TArtistIndex::THashFunction hash : {&manager::FoldedHash, &Colliding}) {
        SCOPED_TRACE(hash == &Colliding ? "colliding hash" : "folded hash");
        TArtistIndex index(hash);
        struct Step {
            const char* artist;
            std::uint32_t number;
            bool inserted;
        } steps[] = {{"Orla", 0, true},         {"ORLA", 0, false}, {"Nova", 1, true},
                     {"nova", 1, false},        {"Orla Quartet", 2, true}, {"\xC4rger", 3, true},
                     {"\xE4rger", 4, true},     {"oRLA", 0, false}, {"", 5, true}};
        for (const Step& s : steps) {
            bool inserted = !s.inserted;
            EXPECT_EQ(index.Add(s.artist, inserted), s.number) << s.artist;
            EXPECT_EQ(inserted, s.inserted) << s.artist;
        }
        EXPECT_EQ(index.Size(), 6u);
        EXPECT_EQ(index.Find("ORLA QUARTET"), 2u);
        EXPECT_EQ(index.Find("NOVA"), 1u);
        EXPECT_EQ(index.Find("\xC4RGER"), 3u) << "only ASCII letters fold";
        EXPECT_EQ(index.Find("Orla Q"), TArtistIndex::None);
        std::vector<std::string> spellings;
        for (std::uint32_t n = 0; n < index.Size(); ++n) spellings.emplace_back(index.Spelling(n));
        EXPECT_EQ(spellings, (std::vector<std::string>{"Orla", "Nova", "Orla Quartet", "\xC4rger", "\xE4rger", ""}));
        EXPECT_EQ(index.SpellingBytes(), 4u + 4u + 12u + 5u + 5u);
        index.Clear();
        EXPECT_EQ(index.Find("Orla"), TArtistIndex::None);
        bool inserted = false;
        EXPECT_EQ(index.Add("nova", inserted), 0u);
        EXPECT_TRUE(inserted);
    }
}

}  // namespace
