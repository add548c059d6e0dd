// What a program remembers of its play so that a new device server can go
// on with it: positions of either time format as sectors of the disc, and
// when a remembered play is brought back, where to, or not at all.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "cdaudio/client/play_memory.h"
#include "cdaudio/client/play_restore.h"
#include "tests/cdaudio/server_folders.h"

namespace cdaudio {
namespace {

using namespace std::chrono_literals;
using Clock = PlayMemory::Clock;

// 20 s, 1 s and 30 s, track 1 two seconds into the program area.
DiscMap Disc() { return DiscMap{{1500, 75, 2250}, 150}; }

TEST(CdAudioDiscMap, PositionsOfEitherFormatAreSectorsOfTheDiscAndBack) {
    const DiscMap disc = Disc();
    struct Case {
        DWORD format;
        DWORD value;
        std::optional<uint32_t> offset;
    } cases[] = {
        {MCI_FORMAT_TMSF, MCI_MAKE_TMSF(1, 0, 0, 0), 0},
        {MCI_FORMAT_TMSF, MCI_MAKE_TMSF(1, 0, 19, 74), 1499},
        {MCI_FORMAT_TMSF, MCI_MAKE_TMSF(2, 0, 0, 0), 1500},
        {MCI_FORMAT_TMSF, MCI_MAKE_TMSF(3, 0, 1, 10), 1660},
        {MCI_FORMAT_TMSF, MCI_MAKE_TMSF(3, 0, 30, 0), 3825},  // the end of the disc
        {MCI_FORMAT_MSF, MCI_MAKE_MSF(0, 2, 0), 0},
        {MCI_FORMAT_MSF, MCI_MAKE_MSF(0, 22, 0), 1500},
        {MCI_FORMAT_MSF, MCI_MAKE_MSF(0, 53, 0), 3825},
        // Nowhere on this disc.
        {MCI_FORMAT_TMSF, MCI_MAKE_TMSF(4, 0, 0, 0), std::nullopt},
        {MCI_FORMAT_TMSF, MCI_MAKE_TMSF(0, 0, 0, 0), std::nullopt},
        {MCI_FORMAT_TMSF, MCI_MAKE_TMSF(3, 0, 30, 1), std::nullopt},
        {MCI_FORMAT_TMSF, MCI_MAKE_TMSF(1, 0, 60, 0), std::nullopt},
        {MCI_FORMAT_MSF, MCI_MAKE_MSF(0, 1, 74), std::nullopt},
        {MCI_FORMAT_MSF, MCI_MAKE_MSF(0, 53, 1), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << " " << c.value);
        EXPECT_EQ(disc.Offset(c.format, c.value), c.offset);
        if (c.offset) {
            EXPECT_EQ(disc.Value(c.format, *c.offset), c.value);
        }
    }
    DiscMap seenInTmsf{{1500, 75, 2250}, std::nullopt};
    EXPECT_EQ(seenInTmsf.Offset(MCI_FORMAT_MSF, MCI_MAKE_MSF(0, 22, 0)), std::nullopt) << "track 1's start is not known";
    EXPECT_TRUE(seenInTmsf.SameDisc(disc));
    EXPECT_FALSE((DiscMap{{1500, 75, 2251}, 150}).SameDisc(disc));
    EXPECT_FALSE((DiscMap{{1500, 75}, 150}).SameDisc(disc));
    EXPECT_FALSE((DiscMap{{1500, 75, 2250}, 0}).SameDisc(disc));
    EXPECT_FALSE(DiscMap{}.SameDisc(DiscMap{}));
}

class CdAudioPlayMemory : public ::testing::Test {
protected:
    static constexpr int kOld = 100, kNew = 200;
    static constexpr UINT kInstance = 3;
    static constexpr HWND kWindow = 9;
    // Plays 0:05 to 0:15 of track 1, with a notification, seen at 0:06 at t0.
    void StartPlay(std::optional<uint32_t> to = 15 * 75) {
        memory.Started(kOld, kInstance, Disc(), 5 * 75, to, kWindow, t0);
        memory.SawPosition(MCI_FORMAT_TMSF, MCI_MAKE_TMSF(1, 0, 6, 0), t0);
    }
    PlayMemory memory;
    const Clock::time_point t0 = Clock::now();
};

TEST_F(CdAudioPlayMemory, APlayGoesOnFromWhereItWasSeenMovedOnByTheTimeSince) {
    StartPlay();
    auto restore = memory.ToRestore(kNew, Disc(), t0 + 2s);
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->instance, kInstance);
    EXPECT_FALSE(restore->paused);
    EXPECT_EQ(restore->from, 8u * 75);
    EXPECT_EQ(restore->to, 15u * 75);
    EXPECT_EQ(restore->callback, kWindow);
    // Past its end meanwhile: its last sector plays, so it ends as it would
    // have, notification and all.
    EXPECT_EQ(memory.ToRestore(kNew, Disc(), t0 + 60s)->from, 15u * 75 - 1);
    // Without an end of its own it is bound by the disc's.
    memory.Forget();
    StartPlay(std::nullopt);
    restore = memory.ToRestore(kNew, Disc(), t0 + 1h);
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->from, Disc().Length() - 1);
    EXPECT_EQ(restore->to, std::nullopt);
    // Once brought back, the new server holds it.
    memory.Restored(kNew, Disc(), *restore, t0 + 1h);
    EXPECT_FALSE(memory.ToRestore(kNew, Disc(), t0 + 1h));
    EXPECT_TRUE(memory.ToRestore(kNew + 1, Disc(), t0 + 1h));
}

TEST_F(CdAudioPlayMemory, APauseStaysWhereItStands) {
    memory.Paused(kOld, kInstance, Disc(), 1600);
    memory.SawMode(MCI_MODE_PAUSE);
    memory.SawPosition(MCI_FORMAT_TMSF, MCI_MAKE_TMSF(3, 0, 0, 30), t0);
    auto restore = memory.ToRestore(kNew, Disc(), t0 + 10min);
    ASSERT_TRUE(restore);
    EXPECT_TRUE(restore->paused);
    EXPECT_EQ(restore->from, 1605u);
    EXPECT_EQ(restore->callback, std::nullopt) << "a pause ended the play's notification";
}

// Whatever ended the play, or shows it is not this program's any more,
// leaves nothing to bring back; so does a new server on another disc, or the
// very server the play was made on.
TEST_F(CdAudioPlayMemory, NothingComesBackOfAPlayThatEndedOrOnAnotherDisc) {
    struct Case {
        const char* what;
        std::function<void(PlayMemory&)> happen;
        int server = kNew;
        DiscMap disc = Disc();
    } cases[] = {
        {"kept", [](PlayMemory&) {}},
        {"a notification for another window", [](PlayMemory& m) { m.Noted(kInstance, kWindow + 1); }},
        {"a notification for another instance", [](PlayMemory& m) { m.Noted(kInstance + 1, kWindow); }},
        {"seen playing on", [](PlayMemory& m) { m.SawMode(MCI_MODE_PLAY); }},
        {"its notification", [](PlayMemory& m) { m.Noted(kInstance, kWindow); }},
        {"stopped", [](PlayMemory& m) { m.SawMode(MCI_MODE_STOP); }},
        {"paused by another program", [](PlayMemory& m) { m.SawMode(MCI_MODE_PAUSE); }},
        {"the tray open", [](PlayMemory& m) { m.SawMode(MCI_MODE_OPEN); }},
        {"stopped by the program", [](PlayMemory& m) { m.Ended(); }},
        {"its instance closed", [](PlayMemory& m) { m.Closed(kInstance); }},
        {"another program's play", [](PlayMemory& m) { m.SawPosition(MCI_FORMAT_TMSF, MCI_MAKE_TMSF(3, 0, 0, 0), {}); }},
        {"before the play", [](PlayMemory& m) { m.SawPosition(MCI_FORMAT_TMSF, MCI_MAKE_TMSF(1, 0, 4, 74), {}); }},
        {"the server it was made on", [](PlayMemory&) {}, kOld},
        {"another disc", [](PlayMemory&) {}, kNew, DiscMap{{1500, 75, 2300}, std::nullopt}},
        {"no disc", [](PlayMemory&) {}, kNew, DiscMap{}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        memory.Forget();
        StartPlay();
        c.happen(memory);
        bool kept = std::string(c.what) == "kept" || std::string(c.what).rfind("a notification for another", 0) == 0 ||
                    std::string(c.what) == "seen playing on";
        EXPECT_EQ(memory.ToRestore(c.server, c.disc, t0 + 1s).has_value(), kept);
    }
}

// Two programs reaching the same new server: one claim only, however they
// race; the next new server may be claimed again.
TEST(CdAudioPlayRestoreClaim, OneProgramOnlyBringsAPlayBackOnANewServer) {
    auto root = ::testing::MakeServerFolders("cdclaim-");
    auto runtime = root / "run";
    {
        RestoreClaim first(runtime, 4242);
        EXPECT_TRUE(first.Granted());
    }
    EXPECT_FALSE(RestoreClaim(runtime, 4242).Granted());
    std::vector<std::future<bool>> racers;
    for (int i = 0; i < 8; ++i)
        racers.push_back(std::async(std::launch::async, [&] { return RestoreClaim(runtime, 4343).Granted(); }));
    int granted = 0;
    for (auto& racer : racers) granted += racer.get();
    EXPECT_EQ(granted, 1);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace cdaudio
