// CDDB disc ids of known tables of contents, worked out by hand from the
// published algorithm: for every track, the digit sum of its start in whole
// seconds (offset / 75, rounded down); their total modulo 255 is the top
// byte; the middle 16 bits are lead-out / 75 - first offset / 75; the low
// byte is the number of tracks.
#include <gtest/gtest.h>

#include "cddb/disc_id.h"

using cddb::TToc;

namespace {

struct TKnownDisc {
    const char* what;
    TToc toc;
    std::uint32_t id;
};

const TKnownDisc KnownDiscs[] = {
    // Starts at 2, 240 and 466 s (35000 / 75 = 466.67): digit sums 2 + 6 +
    // 16 = 24 = 0x18. Lead-out 50000 / 75 = 666, minus 2: 664 = 0x0298.
    {"three tracks", {{150, 18000, 35000}, 50000}, 0x18029803},
    // The simulated disc "04:10" "03:00": track 2 starts 250 s after track
    // 1, so at 18750 + 150 frames = 252 s. Digit sums 2 + 9 = 11 = 0x0b.
    // Lead-out (18750 + 13500 + 150) / 75 = 432, minus 2: 430 = 0x01ae.
    {"two tracks", {{150, 18900}, 32400}, 0x0b01ae02},
    // Ten tracks starting at 1899, 1989, 1998, 2899, 2989, 2998, 3799, 3889,
    // 3898 and 3979 s: digit sums 3 * 27 + 7 * 28 = 277, and 277 mod 255 = 22
    // = 0x16 (a mask with 0xff would give 21). Lead-out 4000 s, minus 1899:
    // 2101 = 0x0835.
    {"digit sums past 255",
     {{1899 * 75, 1989 * 75, 1998 * 75, 2899 * 75, 2989 * 75, 2998 * 75, 3799 * 75, 3889 * 75, 3898 * 75, 3979 * 75},
      4000 * 75},
     0x1608350a},
};

}  // namespace

TEST(CddbDiscId, KnownTablesOfContents) {
    for (const TKnownDisc& disc : KnownDiscs) {
        SCOPED_TRACE(disc.what);
        EXPECT_TRUE(disc.toc.Valid());
        EXPECT_EQ(cddb::DiscId(disc.toc), disc.id);
    }
    EXPECT_EQ(cddb::DiscIdText(0x0b01ae02), "0b01ae02");
}

TEST(CddbDiscId, OnlyTracksInOrderBeforeTheLeadOutMakeADisc) {
    EXPECT_FALSE((TToc{{}, 1000}.Valid()));
    EXPECT_FALSE((TToc{{150, 150}, 1000}.Valid()));
    EXPECT_FALSE((TToc{{150, 900}, 900}.Valid()));
    EXPECT_FALSE((TToc{std::vector<std::uint32_t>(100, 0), 1000}.Valid()));
    std::vector<std::uint32_t> ninetyNine;
    for (std::uint32_t i = 0; i < 99; ++i) ninetyNine.push_back(150 + i * 1000);
    EXPECT_TRUE((TToc{ninetyNine, 200000}.Valid()));
}
