// The player core's rules without a window: what follows the end of a play,
// the keypad and its tens keys, and what the user is told when the drive
// refuses a play. A recording view stands in for the dialog.
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "player/core/player_core.h"
#include "player/core/player_ids.h"
#include "tests/player/player_fixture.h"

using namespace player;

namespace {

struct RecordingView : TPlayerView {
    std::vector<std::string> messages;
    void ShowCheck(int, bool) override {}
    void ShowMessage(const char* text, UINT) override { messages.push_back(text); }
    void ShowCaption(const char*) override {}
    void ShowPlayingTrack(BYTE) override {}
    void ShowPlayStart(bool) override {}
    void ShowPosition(BYTE, BYTE) override {}
    void ShowPositionTrack(BYTE) override {}
    void ShowNoPosition() override {}
    void ShowStatusLine1(const char*) override {}
    void ShowTrack(BYTE, DWORD, TTrackQueue*, const char*) override {}
    void ShowNoTrack() override {}
    void ShowDisc(BYTE, DWORD) override {}
    void ShowNoDisc() override {}
    void LoadDiscNames(DWORD, BYTE) override {}
    const TDiscNames* DiscNames() override { return nullptr; }
    TVolumeDialog* VolumeDialog() override { return nullptr; }
    void Raise() override {}
    void Close() override {}
};

class PlayerCoreTest : public PlayerTest {
protected:
    // The core on the disc, which it has seen once.
    TPlayerCore& Open(cdaudio::SimDisc disc) {
        InsertDisc(std::move(disc));
        core_ = std::make_unique<TPlayerCore>(view_);
        EXPECT_TRUE(core_->Open(0));
        core_->Poll();
        return *core_;
    }
    void Run(const std::vector<int>& commands) {
        for (int id : commands) {
            EXPECT_TRUE(core_->Command(id)) << id;
            h_.Pump();
        }
    }

    RecordingView view_;
    std::unique_ptr<TPlayerCore> core_;
};

// Each row: the commands before the play is cut off, then the end of play
// with its code, and what the drive does next (track 0: it stays stopped;
// -1: any track but the one that ended).
TEST_F(PlayerCoreTest, WhatFollowsTheEndOfAPlayDependsOnTheModes) {
    struct Case {
        const char* name;
        std::vector<int> commands;
        WPARAM code;
        int track;
        int playKind;
    };
    const Case cases[] = {
        {"plain play: nothing follows", {(IdKey0 + 3)}, MCI_NOTIFY_SUCCESSFUL, 0, PlayToEnd},
        {"repeat: the disc from track 1", {IdRepeat, (IdKey0 + 3)}, MCI_NOTIFY_SUCCESSFUL, 1, PlayToEnd},
        {"repeat, but the play was aborted", {IdRepeat, (IdKey0 + 3)}, MCI_NOTIFY_ABORTED, 0, PlayToEnd},
        {"queue: its next entry", {IdQueueMode, (IdKey0 + 4), IdMarkTrack, (IdKey0 + 2), IdMarkTrack}, MCI_NOTIFY_SUCCESSFUL, 4,
         PlayOneTrack},
        {"queue empty: nothing", {IdQueueMode, (IdKey0 + 4)}, MCI_NOTIFY_SUCCESSFUL, 0, 0},
        {"queue used up: nothing", {IdQueueMode, (IdKey0 + 2), IdMarkTrack, IdPlay}, MCI_NOTIFY_SUCCESSFUL, 0, PlayOneTrack},
        {"queue used up with repeat: over again",
         {IdRepeat, IdQueueMode, (IdKey0 + 2), IdMarkTrack, IdPlay},
         MCI_NOTIFY_SUCCESSFUL,
         2,
         PlayOneTrack},
        {"random: another track", {IdRandom, (IdKey0 + 3), IdPlay}, MCI_NOTIFY_SUCCESSFUL, -1, PlayOneTrack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(Tracks(5, "01:00"));
        Run(c.commands);
        Run({IdStop});
        int ended = core_->SelectedTrack();
        core_->EndOfPlay(c.code);
        h_.Pump();
        if (c.track == 0) {
            EXPECT_EQ(drive_->Mode(), MCI_MODE_STOP);
        } else {
            EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
            if (c.track > 0) EXPECT_EQ(DriveTrack(), c.track);
            else EXPECT_NE(DriveTrack(), ended);
        }
        EXPECT_EQ(core_->PlayKind(), c.playKind);
        core_.reset();
        cdaudio::UninstallDrive();
    }
}

// A digit, plus ten or twenty while their key is on; a track the disc does
// not have is refused and the selection stays.
TEST_F(PlayerCoreTest, TheKeypadSelectsWithTheTensKeys) {
    struct Case {
        std::vector<int> commands;
        int selected;
        bool tens, twenties;
    };
    const Case cases[] = {
        {{(IdKey0 + 3)}, 3, false, false},
        {{IdKey0}, 1, false, false},
        {{IdTens, IdKey0}, 10, true, false},
        {{IdTens, (IdKey0 + 3)}, 13, true, false},
        {{IdTwenties, (IdKey0 + 5)}, 25, false, true},
        {{(IdKey0 + 4), IdTwenties, (IdKey0 + 6)}, 4, false, true},
        {{IdTens, IdTwenties, (IdKey0 + 1)}, 21, false, true},
        {{IdTwenties, IdTens, (IdKey0 + 1)}, 11, true, false},
        {{IdTens, IdTens, (IdKey0 + 2)}, 2, false, false},
    };
    Open(Tracks(25, "00:30"));
    for (const Case& c : cases) {
        core_ = std::make_unique<TPlayerCore>(view_);
        core_->Open(0);
        core_->Poll();
        Run({IdRandom});  // a digit only selects
        Run(c.commands);
        EXPECT_EQ(core_->SelectedTrack(), c.selected) << c.selected;
        EXPECT_EQ(core_->TensOn(), c.tens) << c.selected;
        EXPECT_EQ(core_->TwentiesOn(), c.twenties) << c.selected;
    }
}

// A play the drive refuses is told once, in the words of the command that
// asked for it; a track 1 that is data is passed over without a word.
TEST_F(PlayerCoreTest, APlayTheDriveRefusesIsToldInItsOwnWords) {
    struct Case {
        const char* name;
        std::vector<bool> fails;  // per track: data or failing
        std::vector<int> commands;
        std::vector<std::string> messages;
        int track;  // what plays in the end, 0 for nothing
    };
    const Case cases[] = {
        {"plain play of a failing track", {false, true, false}, {(IdKey0 + 2)}, {"Can't start playing"}, 0},
        {"queue entry that fails",
         {false, true, false},
         {IdQueueMode, (IdKey0 + 2), IdMarkTrack, IdPlay},
         {"Error playing\rtrack 02"},
         0},
        {"track 1 is data: track 2 plays", {true, false, false}, {IdPlay}, {}, 2},
        {"track 1 is data, queued: the next entry", {true, false, false},
         {IdQueueMode, (IdKey0 + 1), IdMarkTrack, (IdKey0 + 3), IdMarkTrack, IdPlay}, {}, 3},
        {"intro scan, tracks 1 and 2 refuse", {true, true, false}, {IdIntroscan}, {"Can't Play track 02 on CD-ROM"}, 0},
        {"intro scan of a lone data track", {true}, {IdIntroscan}, {"CD-ROM contains only 1 track"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto disc = Tracks(static_cast<int>(c.fails.size()), "01:00");
        for (size_t i = 0; i < c.fails.size(); ++i) {
            if (!c.fails[i]) continue;
            if (i == 0) disc.toc.tracks[i].audio = false;
            else disc.toc.tracks[i].failsToPlay = true;
        }
        view_.messages.clear();
        Open(std::move(disc));
        Run(c.commands);
        EXPECT_EQ(view_.messages, c.messages);
        if (c.track) EXPECT_EQ(DriveTrack(), c.track);
        else EXPECT_NE(drive_->Mode(), MCI_MODE_PLAY);
        core_.reset();
        cdaudio::UninstallDrive();
    }
}

}  // namespace
