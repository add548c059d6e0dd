// The player's side of the desktop's media controls: each request is the
// player's own button, and what the desktop is told is what the player
// shows. (Under the test harness no bus is used; the bus itself is tested
// with a real client in mpris_process_test.sh.)
#include <cstdint>

#include "platform/auxvol.h"
#include "player/core/player_ids.h"
#include "suite/identity.h"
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
    EXPECT_FALSE(player_->Core().Paused()) << "pausing a stopped player does nothing";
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
    EXPECT_FALSE(player_->Core().PlayActive());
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
    EXPECT_TRUE(player_->Core().RandomIsOn() && Checked(IdRandom));
    EXPECT_TRUE(State().shuffle);
    Ask(MediaVerb::Next);
    Wait(1000);
    EXPECT_EQ(player_->Core().SelectedTrack(), 3);
    EXPECT_EQ(DriveTrack(), 2) << "random mode: a skip only selects";
    EXPECT_EQ(State().trackNumber, 2) << "the desktop is told what plays";

    Media().SetLoop(MediaLoop::Playlist);
    EXPECT_TRUE(player_->Core().RepeatIsOn() && Checked(IdRepeat));
    EXPECT_FALSE(player_->Core().RandomIsOn()) << "Repeat switches Random off, as its check box does";
    EXPECT_EQ(State().loop, MediaLoop::Playlist);
    EXPECT_FALSE(State().shuffle);
    Media().SetLoop(MediaLoop::Track);
    EXPECT_TRUE(player_->Core().RepeatIsOn()) << "no loop of one track: Repeat stays";
    Media().SetLoop(MediaLoop::None);
    EXPECT_FALSE(player_->Core().RepeatIsOn() || Checked(IdRepeat));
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
    EXPECT_EQ(State().title, "Track 01") << "a track without a name is called by its number";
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

// Seek offsets of any size: compared with what is left of the track before
// anything is added, so that no sum wraps round and restarts the track.
TEST_F(MediaControlTest, FarSeeksNeitherWrapNorRestart) {
    struct Case {
        const char* what;
        int64_t offset;
        int track, seconds;
    };
    const Case cases[] = {
        {"the largest offset", INT64_MAX, 2, 0},
        {"ten minutes on", 600 * Second, 2, 0},
        {"the largest offset back", INT64_MIN, 1, 0},
        {"to the last microsecond of the track", 250 * Second - 30 * Second - 1, 1, 249},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartStopped(Disc({"04:10", "03:00", "02:00"}));
        Ask(MediaVerb::Play);
        Wait(200);
        Media().SetPosition(State().trackKey, 30 * Second);
        Media().Seek(c.offset);
        EXPECT_EQ(DriveTrack(), c.track);
        EXPECT_EQ(DriveSeconds(), c.seconds);
        EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
        player_.reset();
        cdaudio::UninstallDrive();
    }
}

// A seek while paused plays from the new place, as the seek buttons do, and
// the desktop is told so at once; the next PlayPause pauses there instead of
// going back to where the pause began. A seek button's release ends a pause
// the same way.
TEST_F(MediaControlTest, ASeekWhilePausedPlaysFromTheNewPlace) {
    StartStopped(Disc({"04:10", "03:00"}));
    Ask(MediaVerb::Play);
    Wait(3200);
    Ask(MediaVerb::Pause);
    Wait(1000);
    ASSERT_EQ(drive_->Mode(), MCI_MODE_PAUSE);
    Media().SetPosition(State().trackKey, 20 * Second);
    EXPECT_EQ(State().playback, MediaPlayback::Playing) << "told at once";
    Wait(1000);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
    EXPECT_EQ(State().playback, MediaPlayback::Playing);
    EXPECT_EQ(DriveSeconds(), 21);
    Ask(MediaVerb::PlayPause);
    Wait(1000);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PAUSE);
    EXPECT_EQ(State().playback, MediaPlayback::Paused);
    EXPECT_EQ(DriveSeconds(), 21) << "paused where it played, not back at 0:03";
    Ask(MediaVerb::PlayPause);
    Wait(1000);
    EXPECT_GE(DriveSeconds(), 21);
    EXPECT_LE(DriveSeconds(), 22);

    Ask(MediaVerb::Pause);
    Wait(400);
    HWND fastForward = GetDlgItem(player_->Handle(), IdFastForward);
    h_.MouseDown(fastForward);
    Wait(500);
    h_.MouseUp(fastForward);
    Wait(400);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
    EXPECT_FALSE(player_->Core().Paused()) << "the drive plays: the pause is over";
    EXPECT_EQ(State().playback, MediaPlayback::Playing);
    BYTE released = static_cast<BYTE>(DriveSeconds());
    Ask(MediaVerb::PlayPause);
    Wait(400);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PAUSE);
    EXPECT_GE(DriveSeconds(), released) << "paused at the new place";
}

// Next and Previous while stopped or paused only choose the track: the
// player stays stopped, or paused at the new track's start, from which Play
// goes on. While playing they are SKIP NEXT and SKIP PREV.
TEST_F(MediaControlTest, NextAndPreviousKeepAStopOrAPause) {
    StartStopped(Disc({"04:10", "03:00", "02:00"}));
    Ask(MediaVerb::Next);
    Wait(400);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_STOP);
    EXPECT_EQ(player_->Core().SelectedTrack(), 2);
    EXPECT_EQ(State().trackNumber, 2);
    EXPECT_EQ(State().playback, MediaPlayback::Stopped);
    Ask(MediaVerb::Previous);
    EXPECT_EQ(player_->Core().SelectedTrack(), 1);

    Ask(MediaVerb::Play);
    Wait(2200);
    Ask(MediaVerb::Pause);
    Wait(400);
    Ask(MediaVerb::Next);
    Wait(600);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PAUSE);
    EXPECT_EQ(State().playback, MediaPlayback::Paused);
    EXPECT_EQ(DriveTrack(), 2);
    EXPECT_EQ(State().trackNumber, 2);
    EXPECT_EQ(DriveSeconds(), 0);
    Ask(MediaVerb::Play);
    Wait(1200);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
    EXPECT_EQ(DriveTrack(), 2);
    EXPECT_EQ(DriveSeconds(), 1);
    Ask(MediaVerb::Next);
    Wait(400);
    EXPECT_EQ(DriveTrack(), 3) << "playing: SKIP NEXT";
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);

    Press(IdStop);
    Press(IdSkipPrev);
    Wait(400);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY) << "the player's own SKIP PREV plays, as ever";
}

// A name the record lacks is the one the disc offers (its CD-Text here),
// before anything is stored; then "Track 01" and the like.
TEST_F(MediaControlTest, NamesFallBackToTheDiscsOwnThenToTrackNumbers) {
    auto disc = Disc({"04:10", "03:00"});
    cdaudio::CdText text;
    text.disc = {"Night Ferry", "Harbour Lights", ""};
    text.tracks = {{"Departure", "", ""}, {"", "", ""}};
    disc.text = text;
    InsertDisc(disc);
    Start();
    Wait(400);
    EXPECT_EQ(Rcd(), "") << "nothing stored yet";
    EXPECT_EQ(State().title, "Departure");
    EXPECT_EQ(State().album, "Night Ferry");
    EXPECT_EQ(State().artist, "Harbour Lights");
    Ask(MediaVerb::Next);
    Wait(400);
    EXPECT_EQ(State().title, "Track 02");
    EXPECT_EQ(State().album, "Night Ferry");
}

// Volume is the louder channel of the CD volume device; setting it keeps the
// balance between the channels.
TEST_F(MediaControlTest, VolumeSetsBothChannelsKeepingTheirBalance) {
    StartStopped(Disc({"04:10"}));
    ASSERT_TRUE(State().canSetVolume);
    UINT device = static_cast<UINT>(player_->VolumeDialog()->AuxDevice());
    auxSetVolume(device, MAKELONG(0x8888, 0xFFFF));
    player_->VolumeDialog()->ReadVolume(FALSE);
    Wait(200);
    EXPECT_DOUBLE_EQ(State().volume, 1.0);
    Media().SetVolume(0.5);
    DWORD volume = 0;
    ASSERT_EQ(auxGetVolume(device, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(HIWORD(volume), 0x8000);
    EXPECT_EQ(LOWORD(volume), 0x4444);
    EXPECT_NEAR(State().volume, 0.5, 0.001);
    EXPECT_EQ(player_->VolumeDialog()->Volume, volume) << "the bars follow";
    Media().SetVolume(7.0);
    auxGetVolume(device, &volume);
    EXPECT_EQ(HIWORD(volume), 0xFFFF) << "held to 1.0";
    EXPECT_NEAR(LOWORD(volume), 0x8888, 1) << "the balance is kept";
    Media().SetVolume(0.0);
    Media().SetVolume(0.25);
    auxGetVolume(device, &volume);
    EXPECT_EQ(volume, MAKELONG(0x4000, 0x4000)) << "from silence both channels rise alike";
}

// A flood of requests (a script calling Next in a loop) reaches the player
// only at a bounded rate: the window's time stays the user's.
TEST_F(MediaControlTest, AFloodOfRequestsReachesThePlayerAtABoundedRate) {
    StartStopped(Tracks(99, "01:00"));
    for (int i = 0; i < 50000; ++i) Media().Request(MediaVerb::Next);
    int passed = player_->Core().SelectedTrack() - 1;  // stopped: each Next that passes selects the next track
    EXPECT_EQ(passed, TRequestGate::Burst);
    Wait(1000);
    for (int i = 0; i < 50000; ++i) Media().Request(MediaVerb::Next);
    int inASecond = player_->Core().SelectedTrack() - 1 - passed;
    EXPECT_GT(inASecond, 0) << "requests pass again once time has gone by";
    EXPECT_LE(inASecond, TRequestGate::Burst);
    HWND window = player_->Handle();
    Ask(MediaVerb::Quit);
    EXPECT_FALSE(IsWindow(window)) << "Quit is never dropped";
}

// The menu entry the installer puts in place, named by the player's id, by
// which the desktop finds the player's icon and name (the identity process
// test checks the entry, the window class and the bus agree).
TEST(MediaIdentity, NamesTheInstalledMenuEntry) {
    platform::MediaIdentity who = TMediaControl::Identity();
    EXPECT_EQ(who.name, "sorvane");
    EXPECT_EQ(who.desktopEntry, suite::PlayerId);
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
