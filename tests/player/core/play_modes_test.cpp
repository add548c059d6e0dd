#include "platform/msgbox.h"
#include "platform/profile.h"
#include "player/core/player_ids.h"
#include "tests/player/player_fixture.h"

using namespace player;

namespace {

class PlayModesTest : public PlayerTest {
protected:
    static cdaudio::SimDisc DataFirst(std::initializer_list<const char*> lengths) {
        auto disc = Disc(lengths);
        disc.toc.tracks[0].audio = false;
        return disc;
    }
    BYTE DriveSecond() const { return MCI_TMSF_SECOND(drive_->Position()); }
    bool Checked(int id) const { return IsDlgButtonChecked(player_->Handle(), id) != 0; }
    void Select(int track) { Press(IdKey0 + track); }  // in queue or random mode a digit only selects
    void Mark(std::initializer_list<int> tracks) {
        for (int track : tracks) {
            Select(track);
            Press(IdMarkTrack);
        }
    }
    std::vector<int> QueueEntries() const {
        std::vector<int> tracks;
        const TTrackQueue* queue = player_->Core().Queue();
        for (BYTE k = 0; queue && k < queue->Count(); ++k) tracks.push_back(queue->At(k));
        return tracks;
    }
    // The tracks the drive plays, one look a second, until it stops or time is up.
    std::vector<int> TracksPlayed(int seconds) {
        std::vector<int> tracks;
        for (int s = 0; s < seconds && drive_->Mode() == MCI_MODE_PLAY; ++s) {
            if (tracks.empty() || tracks.back() != DriveTrack()) tracks.push_back(DriveTrack());
            Wait(1000);
        }
        return tracks;
    }
};

TEST_F(PlayModesTest, EveryModeBoxShowsItsStateAndRepeatAndRandomExcludeEachOther) {
    StartStopped(Tracks(3, "01:00"));
    Press(IdRepeat);
    EXPECT_TRUE(Checked(IdRepeat));
    Press(IdRandom);
    EXPECT_TRUE(Checked(IdRandom));
    EXPECT_FALSE(Checked(IdRepeat));
    Press(IdRepeat);
    EXPECT_FALSE(Checked(IdRandom));
    EXPECT_EQ(drive_->Mode(), MCI_MODE_STOP) << "neither starts a play";
    Press(IdQueueMode);
    EXPECT_TRUE(Checked(IdQueueMode));
    Press(IdQueueMode);
    EXPECT_FALSE(Checked(IdQueueMode));
    Press(IdIntroscan);
    EXPECT_TRUE(Checked(IdIntroscan));
    Press(IdIntroscan);
    EXPECT_FALSE(Checked(IdIntroscan));
}

TEST_F(PlayModesTest, RepeatStartsTheDiscAgainAtTrackOne) {
    StartStopped(Disc({"00:02", "00:02"}));
    Press(IdRepeat);
    Select(2);  // plays from track 2 to the end of the disc
    EXPECT_EQ(TracksPlayed(6), (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
}

TEST_F(PlayModesTest, RandomOnFourTracksNeverPlaysTheSelectedTrackOrItsNeighbours) {
    StartStopped(Tracks(4, "00:02"));
    Press(IdRandom);
    Select(2);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_STOP);
    Press(IdPlay);
    Wait(400);
    EXPECT_EQ(DriveTrack(), 4);
    EXPECT_EQ(player_->Core().PlayKind(), PlayOneTrack);
    Wait(2000);  // track 4 ends: 3 and 5 are its neighbours, so 1 or 2 follows
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
    EXPECT_LE(DriveTrack(), 2);
}

TEST_F(PlayModesTest, MarkingUnmarkingAndTheQueueText) {
    StartStopped(Tracks(9, "01:00"));
    Press(IdQueueMode);
    Mark({7, 7, 7});
    EXPECT_EQ(Text(IdStatusLine1), " 07: number 1, 2 and 3 in queue");
    Press(IdUnmarkTrack);
    EXPECT_EQ(Text(IdStatusLine1), " 07: number 1 and 2 in queue");
    Select(4);
    Press(IdUnmarkTrack);  // not queued: nothing changes
    EXPECT_EQ(QueueEntries(), (std::vector<int>{7, 7}));
    EXPECT_EQ(Text(IdStatusLine1), "");
    Press(IdQueueMode);
    Press(IdQueueMode);
    EXPECT_EQ(QueueEntries(), std::vector<int>{}) << "off and on again forgets the marks";
    Mark({3, 1});
    Press(IdMarkAll);
    EXPECT_EQ(QueueEntries(), (std::vector<int>{3, 1, 2, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(player_->Core().SelectedTrack(), 9);
    Press(IdQueueMode);  // off: marking does nothing to the queue
    Press(IdMarkTrack);
    EXPECT_EQ(QueueEntries().size(), 9u);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_STOP);
}

// Status line 1 is one line: a long list of places is cut with ", (...)"
// where the line ends, instead of wrapping to a second line cut in half.
TEST_F(PlayModesTest, ALongQueueTextStaysOnOneLine) {
    StartStopped(Tracks(9, "01:00"));
    Press(IdQueueMode);
    Select(1);
    for (int i = 0; i < 100; ++i) Press(IdMarkTrack);
    Select(7);
    for (int i = 0; i < 12; ++i) Press(IdMarkTrack);
    std::string text = Text(IdStatusLine1);
    EXPECT_EQ(text.rfind(", (...) in queue"), text.size() - 16) << text;
    EXPECT_EQ(text.rfind(" 07: number 101, 102", 0), 0u) << text;

    HWND line = GetDlgItem(player_->Handle(), IdStatusLine1);
    RECT client;
    GetClientRect(line, &client);
    HDC dc = GetDC(line);
    SIZE extent;
    ASSERT_TRUE(GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent));
    ReleaseDC(line, dc);
    EXPECT_LE(extent.cx, client.right) << "the text fits the line's width";
}

TEST_F(PlayModesTest, TheQueuePlaysInOrderAndStartsAgainOnlyWithRepeat) {
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "with Repeat" : "without Repeat");
        StartStopped(Disc({"00:02", "00:02", "00:02"}));
        Press(IdQueueMode);
        Mark({3, 1});
        if (repeat) Press(IdRepeat);
        Press(IdPlay);
        if (repeat) EXPECT_EQ(TracksPlayed(8), (std::vector<int>{3, 1, 3, 1}));
        else EXPECT_EQ(TracksPlayed(8), (std::vector<int>{3, 1}));
        EXPECT_EQ(drive_->Mode(), repeat ? MCI_MODE_PLAY : MCI_MODE_STOP);
        player_.reset();
        cdaudio::UninstallDrive();
    }
}

TEST_F(PlayModesTest, IntroScanPlaysEachTrackForItsLengthThenStops) {
    struct Case {
        int length;
        int firstMove;  // the second of track 1 at which the scan moves on
    };
    for (Case c : {Case{0, 1}, Case{30, 31}}) {
        SCOPED_TRACE(c.length);
        WritePrivateProfileString("Sorvane", "Intro length", std::to_string(c.length).c_str(), "SORVAN.INI");
        StartStopped(Tracks(3, "01:00"));
        Press(IdIntroscan);
        Wait(c.firstMove * 1000 - 200);
        EXPECT_EQ(DriveTrack(), 1);
        Wait(400);
        EXPECT_EQ(DriveTrack(), 2);
        Wait(2 * (c.firstMove + 1) * 1000);
        EXPECT_EQ(drive_->Mode(), MCI_MODE_STOP) << "after the last track the scan stops";
        EXPECT_FALSE(Checked(IdIntroscan));
        player_.reset();
        cdaudio::UninstallDrive();
    }
}

TEST_F(PlayModesTest, IntroScanSkipsADataTrackOneAndPlayEndsIt) {
    StartStopped(DataFirst({"00:30", "01:00", "01:00"}));
    Press(IdIntroscan);
    Wait(400);
    EXPECT_EQ(DriveTrack(), 2);
    EXPECT_TRUE(h_.MessageBoxes().empty());
    Press(IdPlay);  // ends the scan; the track goes on to the end of the disc
    EXPECT_FALSE(Checked(IdIntroscan));
    Wait(10000);
    EXPECT_EQ(DriveTrack(), 2);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
}

TEST_F(PlayModesTest, IntroScanOnAOneTrackDataDiscSaysSo) {
    StartStopped(DataFirst({"40:00"}));
    Press(IdIntroscan);
    ASSERT_EQ(h_.MessageBoxes().size(), 1u);
    EXPECT_EQ(h_.MessageBoxes()[0].text, "CD-ROM contains only 1 track");
    EXPECT_EQ(h_.MessageBoxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(Checked(IdIntroscan)) << "the mode stays on";
}

// A queue that holds only an unplayable track 1 once looped without end:
// each failed start counted as the end of the track and picked it again.
TEST_F(PlayModesTest, NothingPlayableInTheQueueStopsInsteadOfLooping) {
    for (int mode : {IdRepeat, IdRandom}) {
        SCOPED_TRACE(mode);
        StartStopped(DataFirst({"00:30", "00:02", "00:02"}));
        Press(IdQueueMode);
        Mark({1});
        Press(mode);
        Press(IdPlay);
        Wait(1000);
        EXPECT_NE(drive_->Mode(), MCI_MODE_PLAY);
        EXPECT_TRUE(h_.MessageBoxes().empty());
        Mark({3, 1});  // a playable entry among them: that one plays
        Press(IdPlay);
        Wait(400);
        EXPECT_EQ(DriveTrack(), 3);
        player_.reset();
        cdaudio::UninstallDrive();
    }
}

// With nothing to play, PLAY in random or queue mode draws nothing and says
// nothing. A draw from the empty range of no disc once gave any byte, and
// PLAY said "Error playing track 101".
TEST_F(PlayModesTest, RandomOrQueuePlayWithNothingPlayableShowsNothing) {
    struct Case {
        const char* name;
        cdaudio::SimDisc disc;
        int mode;
        bool removeDisc;
    };
    const Case cases[] = {
        {"random, no disc", Tracks(4, "00:30"), IdRandom, true},
        {"queue of an earlier disc, no disc", Tracks(4, "00:30"), IdQueueMode, true},
        {"random, one data track", DataFirst({"00:30"}), IdRandom, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartStopped(c.disc);
        Press(c.mode);
        if (c.mode == IdQueueMode) Mark({2, 3});
        if (c.removeDisc) {
            drive_->RemoveDisc();
            Wait(400);
        }
        for (int round = 0; round < 5; ++round) {
            Press(IdPlay);
            Wait(200);
        }
        EXPECT_TRUE(h_.MessageBoxes().empty()) << h_.MessageBoxes()[0].text;
        EXPECT_NE(drive_->Mode(), MCI_MODE_PLAY);
        player_.reset();
        cdaudio::UninstallDrive();
    }
    TRandomTrack random;
    EXPECT_EQ(random.NextTrack(1, 0), 0) << "an empty range";
    EXPECT_EQ(random.NextTrack(1, 1, 1), 0) << "only the track to avoid";
}

TEST_F(PlayModesTest, RandomOnADiscWhoseTrackOneIsDataPlaysAnotherTrack) {
    StartStopped(DataFirst({"00:30", "00:02"}));
    Press(IdRandom);
    for (int round = 0; round < 5; ++round) {
        Press(IdStop);
        Select(1);
        Press(IdPlay);
        Wait(400);
        EXPECT_EQ(DriveTrack(), 2);
    }
}

TEST_F(PlayModesTest, PointToPointWithTheEndBeforeTheStartKeepsRestartingAtTheStart) {
    StartStopped(Tracks(2, "01:00"));
    Press(IdPlay);
    Wait(3200);
    Press(IdPpRepeat);  // start at 0:03
    EXPECT_EQ(Text(IdStatusLine1), "p-p repeat: got start position");
    EXPECT_FALSE(Checked(IdPpRepeat));
    Select(1);  // back to the start of track 1
    Wait(1200);
    Press(IdPpRepeat);  // end at 0:01, before the start
    EXPECT_TRUE(Checked(IdPpRepeat));
    for (int tick = 0; tick < 20; ++tick) {
        Wait(200);
        EXPECT_EQ(DriveTrack(), 1);
        EXPECT_LE(DriveSecond(), 3);
    }
    Press(IdPpRepeat);  // off: plays on to the end of the disc
    EXPECT_FALSE(Checked(IdPpRepeat));
    EXPECT_EQ(Text(IdStatusLine1), "");
    Wait(3000);
    EXPECT_GE(DriveSecond(), 5);
}

TEST_F(PlayModesTest, PointToPointSurvivesStopBeforeTheSecondPressAndEject) {
    StartStopped(Tracks(2, "01:00"));
    Press(IdPlay);
    Wait(2200);
    Press(IdPpRepeat);  // start at 0:02
    Press(IdStop);
    Wait(400);  // the poll sees the stop, so it sees the next play begin
    Press(IdPlay);
    Wait(5200);
    Press(IdPpRepeat);  // the recorded start stays: this completes the pair
    EXPECT_TRUE(Checked(IdPpRepeat));
    Wait(1200);
    EXPECT_LE(DriveSecond(), 3) << "looped back to the start point";
    Press(IdEject);
    Wait(400);
    EXPECT_TRUE(Checked(IdPpRepeat)) << "Eject leaves it alone";
    Press(IdEject);
    Wait(600);
    Press(IdPlay);
    Wait(400);
    Press(IdStop);  // STOP switches it off
    EXPECT_FALSE(Checked(IdPpRepeat));
}

}  // namespace
