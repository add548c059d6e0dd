// The player's side of the desktop's media controls: each request is the
// player's own button, and what the desktop is told is what the player
// shows. (Under the test harness no bus is used; the bus itself is tested
// with a real client in mpris_process_test.sh.)
#include "player/player_ids.h"
#include "tests/player/player_fixture.h"
#include "titledb/title_database.h"

using namespace player;
using platform::MediaLoop;
using platform::MediaPlayback;
using platform::MediaVerb;

namespace {

constexpr int64_t Second = 1000000;

class MediaControlTest : public PlayerTest {
protected:
    TMediaControl& Media() { return player_->Media(); }
    const platform::MediaState& State() { return Media().State(); }
    void Ask(MediaVerb verb) {
        Media().Request(verb);
        h_.Pump();
    }
    DWORD DrivePosition() const { return drive_->Position(); }
    int64_t DriveSeconds() const {
        DWORD position = DrivePosition();
        return MCI_TMSF_MINUTE(position) * 60 + MCI_TMSF_SECOND(position);
    }
    bool Checked(int id) const { return IsDlgButtonChecked(player_->Handle(), id) != 0; }
    // Names for the disc of "04:10" and "03:00", stored before the player starts.
    static void StoreNames() {
        StoreSlots(TDiscKey{MCI_MAKE_MSF(7, 10, 0), 2},
                   {{0, "Night Ferry"}, {1, "Departure"}, {2, "Open Water"}, {3, "Harbour Lights"}});
    }
};

TEST_F(MediaControlTest, PlayPauseAndStopAreTheTransportButtons) {
    StartStopped(Disc({"04:10", "03:00", "02:00"}));
    EXPECT_EQ(State().playback, MediaPlayback::Stopped);
    EXPECT_TRUE(State().canPlay);
    EXPECT_FALSE(State().canSeek) << "nothing plays: nothing to seek in";

    Ask(MediaVerb::Pause);
    EXPECT_FALSE(player_->Paused()) << "pausing a stopped player does nothing";
    Ask(MediaVerb::PlayPause);  // PLAY
    Wait(3200);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
    EXPECT_EQ(State().playback, MediaPlayback::Playing);
    EXPECT_NEAR(State().positionUs, 3 * Second, Second / 2);

    Ask(MediaVerb::Play);  // already playing: not started again
    Wait(1000);
    EXPECT_EQ(DriveSeconds(), 4);

    Ask(MediaVerb::PlayPause);  // PAUSE
    EXPECT_EQ(State().playback, MediaPlayback::Paused) << "told at once, before the poll sees the drive";
    Wait(1000);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PAUSE);
    Ask(MediaVerb::Play);  // PAUSE again: resumes where it paused, not from the start
    Wait(1000);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
    EXPECT_EQ(DriveSeconds(), 5);
    EXPECT_EQ(State().playback, MediaPlayback::Playing);

    Ask(MediaVerb::Stop);
    Wait(400);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_STOP);
    EXPECT_FALSE(player_->PlayActive());
    EXPECT_EQ(State().playback, MediaPlayback::Stopped);
}

// Next and Previous are SKIP NEXT and SKIP PREV, so in random mode they only
// select, as the buttons do; the modes set from afar are the check boxes.
TEST_F(MediaControlTest, SkipsAndModesBehaveAsTheButtons) {
    StartStopped(Disc({"04:10", "03:00", "02:00"}));
    Ask(MediaVerb::Play);
    Wait(1200);
    Ask(MediaVerb::Next);
    Wait(1000);
    EXPECT_EQ(DriveTrack(), 2);
    EXPECT_EQ(State().trackNumber, 2);
    EXPECT_TRUE(State().canGoNext && State().canGoPrevious);
    Ask(MediaVerb::Next);
    Wait(1000);
    EXPECT_EQ(DriveTrack(), 3);
    EXPECT_TRUE(State().canGoNext) << "SKIP NEXT on the last track plays it again";
    Ask(MediaVerb::Next);
    Wait(1000);
    EXPECT_EQ(DriveTrack(), 3);
    Ask(MediaVerb::Previous);
    Wait(1000);
    EXPECT_EQ(DriveTrack(), 2);

    Media().SetShuffle(true);
    EXPECT_TRUE(player_->RandomIsOn() && Checked(IdRandom));
    EXPECT_TRUE(State().shuffle);
    Ask(MediaVerb::Next);
    Wait(1000);
    EXPECT_EQ(player_->SelectedTrack(), 3);
    EXPECT_EQ(DriveTrack(), 2) << "random mode: a skip only selects";
    EXPECT_EQ(State().trackNumber, 2) << "the desktop is told what plays";

    Media().SetLoop(MediaLoop::Playlist);
    EXPECT_TRUE(player_->RepeatIsOn() && Checked(IdRepeat));
    EXPECT_FALSE(player_->RandomIsOn()) << "Repeat switches Random off, as its check box does";
    EXPECT_EQ(State().loop, MediaLoop::Playlist);
    EXPECT_FALSE(State().shuffle);
    Media().SetLoop(MediaLoop::Track);
    EXPECT_TRUE(player_->RepeatIsOn()) << "no loop of one track: Repeat stays";
    Media().SetLoop(MediaLoop::None);
    EXPECT_FALSE(player_->RepeatIsOn() || Checked(IdRepeat));
}

TEST_F(MediaControlTest, TheDesktopSeesTheNamesTheDisplaysShow) {
    StoreNames();
    InsertDisc(Disc({"04:10", "03:00"}));
    Start();
    Wait(400);
    EXPECT_TRUE(State().hasTrack);
    EXPECT_EQ(State().trackNumber, 1);
    EXPECT_EQ(State().title, "Departure");
    EXPECT_EQ(State().album, "Night Ferry");
    EXPECT_EQ(State().artist, "Harbour Lights");
    EXPECT_EQ(State().lengthUs, 250 * Second);
    EXPECT_EQ(Text(IdStatusLine4), State().title);

    Ask(MediaVerb::Next);
    Wait(600);
    EXPECT_EQ(State().title, "Open Water");
    EXPECT_EQ(State().lengthUs, 180 * Second);

    // Names typed in the editor reach the desktop with the next poll.
    Press(IdEditInfo);
    HWND title = GetDlgItem(Editor(), 400);
    SetDlgItemText(Editor(), 400, "");
    SetFocus(title);
    h_.Type(title, "Day Ferry");
    SendMessage(Editor(), WM_COMMAND, 119, 0);  // the editor's "next" stores the fields
    Wait(200);
    EXPECT_EQ(State().album, "Day Ferry");
    SendMessage(Editor(), WM_CLOSE, 0, 0);

    // Without a disc the desktop sees no track and nothing to play; another
    // disc brings its own lengths and no names, also for the same track number.
    Ask(MediaVerb::Previous);
    Wait(600);
    ASSERT_EQ(State().trackNumber, 1);
    std::string firstDiscTrackOne = State().trackKey;
    drive_->OpenTray();
    Wait(400);
    EXPECT_FALSE(State().hasTrack);
    EXPECT_FALSE(State().canPlay || State().canGoNext || State().canGoPrevious);
    drive_->InsertDisc(Disc({"02:00", "05:00"}));
    drive_->CloseTray();
    Wait(600);
    EXPECT_TRUE(State().hasTrack);
    EXPECT_EQ(State().trackNumber, 1);
    EXPECT_EQ(State().lengthUs, 120 * Second);
    EXPECT_NE(State().trackKey, firstDiscTrackOne);
    EXPECT_EQ(State().album, "");
    EXPECT_EQ(State().title, "");
}

TEST_F(MediaControlTest, SeeksStayInTheTrackAndPastItsEndSkip) {
    StartStopped(Disc({"04:10", "03:00", "02:00"}));
    Media().Seek(30 * Second);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_STOP) << "stopped: nothing to seek in";

    Ask(MediaVerb::Play);
    Wait(1200);
    Media().Seek(60 * Second);
    EXPECT_EQ(MCI_TMSF_TRACK(DrivePosition()), 1);
    EXPECT_EQ(DriveSeconds(), 61);
    EXPECT_NEAR(State().positionUs, 61 * Second, Second);
    Media().Seek(-120 * Second);
    EXPECT_EQ(DriveSeconds(), 0) << "not before the start of the track";

    Media().SetPosition(State().trackKey, 200 * Second);
    EXPECT_EQ(DriveSeconds(), 200);
    Media().SetPosition("another_track", 10 * Second);
    Media().SetPosition(State().trackKey, 300 * Second);  // beyond 04:10
    Media().SetPosition(State().trackKey, -1);
    EXPECT_EQ(DriveSeconds(), 200) << "stale or impossible positions are ignored";

    Media().Seek(10 * 60 * Second);
    Wait(600);
    EXPECT_EQ(DriveTrack(), 2) << "past the end: SKIP NEXT";
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
}

TEST_F(MediaControlTest, RaiseShowsTheWindowAndQuitIsExit) {
    StartStopped(Disc({"04:10", "03:00"}));
    ShowWindow(player_->Handle(), SW_HIDE);
    Ask(MediaVerb::Raise);
    EXPECT_TRUE(IsWindowVisible(player_->Handle()));

    HWND window = player_->Handle();
    Ask(MediaVerb::Quit);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(std::filesystem::exists(Home() / "SORVAN.INI")) << "closed as EXIT closes it, settings written";
}

}  // namespace
