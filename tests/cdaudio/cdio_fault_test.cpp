// A drive's bad days, put between the drive driver and libcdio: what the
// user gets to see and hear (the mode, the notification, the samples) when
// sectors do not read, reads hang, the disc goes or changes, or its table of
// contents is damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "cdio_fixture.h"
#include "tests/common/within.h"

namespace cdaudio {
namespace {

using testing::FaultyAccess;

class CdioFaults : public testing::ImageFolder {
protected:
    void SetUp() override {
        ImageFolder::SetUp();
        first = WriteCue("first", 0, {40, 300});
        second = WriteCue("second", 0, {30, 30, 30});
        access = std::make_shared<FaultyAccess>(first.cue.string());
    }
    std::unique_ptr<Driver> Open(DriveOptions options = {}) {
        auto loaded = OpenDriveDriver(access, options);
        EXPECT_TRUE(loaded.driver) << loaded.error;
        return std::move(loaded.driver);
    }
    // The first disc's samples of sectors [from, to).
    std::vector<int16_t> Expected(uint32_t from, uint32_t to) const {
        auto at = [&](uint32_t frame) { return first.audio.begin() + static_cast<ptrdiff_t>(frame * kSamplesPerFrame * 2); };
        return {at(from), at(to)};
    }

    Sheet first, second;
    std::shared_ptr<FaultyAccess> access;
};

// Plays track 2 (sectors 40..340, 4 s) on a clock of 100 ms steps, polling
// the drive once a second as the device server does; something goes wrong
// before the play or a tenth of a second into it.
TEST_F(CdioFaults, WhatTheUserSeesWhenTheDriveMisbehaves) {
    auto none = [](FaultyAccess&) {};
    using Range = std::pair<uint32_t, uint32_t>;  // sectors of the track, [first, end)
    struct Case {
        const char* name;
        std::function<void(FaultyAccess&)> before, midPlay;
        DWORD mode;   // once it is over
        WPARAM note;  // the play's notification
        uint32_t heard;  // sectors of the track that came out
        std::vector<Range> exact;  // the disc's own samples
        Range silent;
        uint32_t tracksAfter;
    } cases[] = {
        // Paranoia gives up on the read around the scratch, not on the
        // scratch alone: how far around is its business.
        {"a scratch: sectors that do not read", [](FaultyAccess& a) { a.BadSectors(50, 55); }, none, MCI_MODE_STOP,
         MCI_NOTIFY_SUCCESSFUL, 300, {{0, 5}, {40, 300}}, {10, 15}, 2},
        // What the drive had read ahead still plays until the poll.
        {"disc pulled out", none, [](FaultyAccess& a) { a.Pull(); }, MCI_MODE_NOT_READY, MCI_NOTIFY_ABORTED, 75,
         {{0, 7}}, {}, 0},
        {"tray opened by hand", none, [](FaultyAccess& a) { a.trayOpen = true; a.changed = true; }, MCI_MODE_OPEN,
         MCI_NOTIFY_ABORTED, 75, {{0, 75}}, {}, 0},
        {"another disc put in", none, [this](FaultyAccess& a) { a.Insert(second.cue.string()); }, MCI_MODE_STOP,
         MCI_NOTIFY_ABORTED, 75, {{0, 7}}, {}, 3},
    };
    for (const auto& c : cases) {
        SetUp();
        c.before(*access);
        auto driver = Open();
        testing::DriveRig rig(*driver);
        rig.Open();
        ASSERT_EQ(rig.PlayTrack(2), 0u) << c.name;
        for (int step = 1; step <= 50; ++step) {
            rig.Advance(100);
            if (step == 1) c.midPlay(*access);
            if (step % 10 == 0) rig.Poll();
        }
        EXPECT_EQ(rig.Mode(), c.mode) << c.name;
        EXPECT_EQ(rig.notes, std::vector<WPARAM>{c.note}) << c.name;
        EXPECT_EQ(driver->Media().toc.TrackCount(), c.tracksAfter) << c.name;
        auto heard = rig.Heard();
        ASSERT_EQ(heard.size(), c.heard * kSamplesPerFrame * 2) << c.name;
        auto sector = [&](uint32_t n) { return heard.begin() + static_cast<ptrdiff_t>(n * kSamplesPerFrame * 2); };
        for (auto [from, to] : c.exact) {
            auto expected = Expected(40 + from, 40 + to);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sector(from))) << c.name << " from " << from;
        }
        EXPECT_TRUE(std::all_of(sector(c.silent.first), sector(c.silent.second), [](int16_t s) { return s == 0; }))
            << c.name;
        EXPECT_TRUE(rig.concealed || c.silent.second == c.silent.first) << c.name;
        TearDown();
    }
}

// A read that hangs holds the disc, but not the poll: it answers with what
// it knew, and the read hands out the right samples once it comes back.
TEST_F(CdioFaults, AHangingReadDoesNotHoldThePoll) {
    auto driver = Open();
    MediaSnapshot before = driver->Media();
    ASSERT_TRUE(before.ready);
    access->Hold(true);
    std::vector<int16_t> samples(10 * kSamplesPerFrame * 2);
    bool clean = false;
    std::thread reader([&] { clean = driver->ReadAudio(40, 10, samples.data()); });
    Within(std::chrono::seconds(30), [&] { return access->Reading() != 0; }, std::chrono::milliseconds(1));
    ASSERT_EQ(access->Reading(), 1);
    EXPECT_EQ(driver->Media(), before);
    EXPECT_EQ(access->Reading(), 1);  // still hanging while the poll answered
    access->Hold(false);
    reader.join();
    EXPECT_TRUE(clean);
    EXPECT_TRUE(samples == Expected(40, 50));
}

TEST_F(CdioFaults, ADamagedTableOfContentsIsNoDiscWithAReason) {
    access->damageToc = true;
    auto driver = Open();
    testing::DriveRig rig(*driver);
    rig.Open();
    EXPECT_EQ(rig.Mode(), MCI_MODE_NOT_READY);
    EXPECT_NE(rig.PlayTrack(1), 0u);
    EXPECT_EQ(DriveProblem(*driver), "damaged table of contents: track 2 has no sectors");
    // Once the disc reads right, it plays and the reason is gone.
    access->damageToc = false;
    access->changed = true;
    rig.Poll();
    EXPECT_EQ(rig.Mode(), MCI_MODE_STOP);
    EXPECT_EQ(DriveProblem(*driver), "");
}

// The drive is slowed while audio is read and given its speed back at the
// first poll without a read, and when the tray moves.
TEST_F(CdioFaults, TheDriveReadsSlowlyOnlyWhilePlaying) {
    auto driver = Open({8, ParanoiaMode::Overlap});
    std::vector<int16_t> samples(5 * kSamplesPerFrame * 2);
    driver->Media();
    driver->ReadAudio(0, 5, samples.data());
    driver->ReadAudio(5, 5, samples.data());
    EXPECT_EQ(access->Speeds(), std::vector<int>{8});
    driver->Media();  // read since the last poll: still playing
    EXPECT_EQ(access->Speeds(), std::vector<int>{8});
    driver->Media();
    EXPECT_EQ(access->Speeds(), (std::vector<int>{8, 0}));
    driver->ReadAudio(10, 5, samples.data());
    driver->SetTray(true);
    EXPECT_EQ(access->Speeds(), (std::vector<int>{8, 0, 8, 0}));

    access = std::make_shared<FaultyAccess>(first.cue.string());
    auto untouched = Open({0, ParanoiaMode::Overlap});
    untouched->Media();
    untouched->ReadAudio(0, 5, samples.data());
    untouched->Media();
    untouched->Media();
    EXPECT_TRUE(access->Speeds().empty());
}

}  // namespace
}  // namespace cdaudio
