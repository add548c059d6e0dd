/*
 * Presses the player's buttons over a simulated drive and compares what the drive does with what
 * the core holds and the window shows. A test puts a disc in and starts the player, presses, then
 * lets the player's clock run with Wait, during which the status ticks bring drive, core and
 * displays into step. Most checks therefore follow a Wait, and the time waited decides which
 * second or track is expected.
 */
#include "platform/msgbox.h"
#include "player/core/player_ids.h"
#include "tests/player/player_fixture.h"

using namespace player;

namespace {

using TransportTest = PlayerTest;

TEST_F(TransportTest, PlayStopAndPause) {
    StartStopped(Disc({"04:10", "03:00", "02:00"}));
    EXPECT_EQ(Caption(), "Sorvane (Stop)");
    Press(IdPlay);
    Wait(5200);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
    EXPECT_TRUE(player_->Core().PlayActive());
    EXPECT_EQ(player_->Core().PlayKind(), PlayToEnd);
    EXPECT_EQ(Caption(), "Sorvane (track 01)");
    EXPECT_EQ(Text(IdPositionTime), "00:05");

    Press(IdPause);
    Wait(1000);
    EXPECT_TRUE(player_->Core().Paused());
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PAUSE);
    EXPECT_EQ(Caption(), "Sorvane");
    DWORD pausedAt = drive_->Position();
    Wait(2000);
    EXPECT_EQ(drive_->Position(), pausedAt);

    Press(IdPause);
    Wait(1000);
    EXPECT_FALSE(player_->Core().Paused());
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
    // 5.2 s played before the pause and 1 s after it make 6.2 s; had the 3 s spent paused counted
    // too, this would read 9.
    EXPECT_EQ(MCI_TMSF_SECOND(drive_->Position()), 6) << "resumes where it paused";

    Press(IdStop);
    Wait(400);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_STOP);
    EXPECT_FALSE(player_->Core().PlayActive());
    EXPECT_EQ(Caption(), "Sorvane (Stop)");

    // After STOP a pause is only remembered; the second plays nothing.
    Press(IdPause);
    EXPECT_TRUE(player_->Core().Paused());
    Press(IdPause);
    Wait(400);
    EXPECT_FALSE(player_->Core().Paused());
    EXPECT_EQ(drive_->Mode(), MCI_MODE_STOP);
}

TEST_F(TransportTest, PlayWhilePausedStartsTheSelectedTrackAgain) {
    StartStopped(Disc({"04:10", "03:00"}));
    Press(IdPlay);
    Wait(3200);
    Press(IdPause);
    Press(IdPlay);
    Wait(400);
    EXPECT_FALSE(player_->Core().Paused());
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
    // Starting over gives second 0; going on from the pause would give 3.
    EXPECT_EQ(MCI_TMSF_SECOND(drive_->Position()), 0);
}

TEST_F(TransportTest, SkipsAtTheEdgesPlayTheSameTrackAgain) {
    StartStopped(Disc({"04:10", "03:00"}));
    Press(IdSkipPrev);  // on track 1: plays track 1 from its start
    Wait(2200);
    EXPECT_EQ(DriveTrack(), 1);
    Press(IdSkipNext);
    Wait(2200);
    EXPECT_EQ(DriveTrack(), 2);
    EXPECT_EQ(Caption(), "Sorvane (track 02)");
    Press(IdSkipNext);  // already the last: plays track 2 again from its start
    Wait(200);
    // 200 ms are 15 frames at 75 a second. Track 2 had already run for about 2 s before the press,
    // so this position can only come from a new start.
    EXPECT_EQ(drive_->Position(), MCI_MAKE_TMSF(2, 0, 0, 15));
    EXPECT_EQ(player_->Core().SelectedTrack(), 2);
}

TEST_F(TransportTest, KeypadWithTheTensKeys) {
    StartStopped(Tracks(20));
    // The tens keys are switches that add 10 or 20 to the digit pressed after them, and switching
    // one on puts the other out.
    Press(IdTwenties);
    Press(IdKey0 + 5);  // 25 on a 20-track disc: nothing
    EXPECT_EQ(player_->Core().SelectedTrack(), 1);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_STOP);
    Press(IdTens);       // switches "2..." off
    EXPECT_TRUE(player_->Core().TensOn());
    EXPECT_FALSE(player_->Core().TwentiesOn());
    EXPECT_EQ(IsDlgButtonChecked(player_->Handle(), IdTwenties), 0u);
    EXPECT_EQ(IsDlgButtonChecked(player_->Handle(), IdTens), 1u);
    Press(IdKey0);       // 10
    Wait(400);
    EXPECT_EQ(player_->Core().SelectedTrack(), 10);
    EXPECT_EQ(DriveTrack(), 10);
    EXPECT_EQ(Text(IdSelectedTrack), "10");
    Press(IdKey0 + 3);   // the tens key stays on: 13
    Wait(400);
    EXPECT_EQ(DriveTrack(), 13);
    // A second press switches the tens key off, which leaves a plain 0, and there is no track 0.
    Press(IdTens);
    Press(IdKey0);       // "0" alone: nothing
    Wait(400);
    EXPECT_EQ(player_->Core().SelectedTrack(), 13);
}

TEST_F(TransportTest, TimeKeepsTheOldValueUntilTheNewTrackCounts) {
    StartStopped(Disc({"00:03", "03:00"}));
    Press(IdPlay);
    Wait(2900);
    EXPECT_EQ(Text(IdPositionTime), "00:02");
    // Poll by poll across the change of track: the time stays until the
    // new track's seconds move, so "00:00" of the new track never shows.
    std::vector<std::string> times;
    for (int tick = 0; tick < 8; ++tick) {
        Wait(200);
        times.push_back(Text(IdPositionTrack) + " " + Text(IdPositionTime));
    }
    // Track 1 ends at 3.0 s and the polls run from 3.1 to 4.5 s. The track number changes with the
    // first of them, but the time stays up to the poll at 3.9 s, where track 2 is only 0.9 s in;
    // at 4.1 s it is 1.1 s in and "00:01" appears.
    EXPECT_EQ(times, (std::vector<std::string>{"02 00:02", "02 00:02", "02 00:02", "02 00:02", "02 00:02",
                                               "02 00:01", "02 00:01", "02 00:01"}));
}

TEST_F(TransportTest, EjectOpensAndClosesTheTray) {
    StartStopped(Tracks(2));
    Press(IdPlay);
    Wait(1000);
    Press(IdEject);
    Wait(400);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_OPEN);
    EXPECT_EQ(Caption(), "Sorvane (Open)");
    EXPECT_FALSE(player_->Core().PlayActive());
    EXPECT_EQ(Text(IdTrackCount), "00");
    EXPECT_EQ(Text(IdPositionTime), "00:00");
    Press(IdEject);  // with the tray open: closes it
    Wait(600);
    EXPECT_NE(drive_->Mode(), MCI_MODE_OPEN);
    // The disc stayed in the tray, so closing it brings the count of 2 back in place of the "00"
    // shown while it was open.
    EXPECT_EQ(Text(IdTrackCount), "02");
}

TEST_F(TransportTest, AFailedPlayOfTrackOneMovesOnToTrackTwo) {
    auto disc = Disc({"00:30", "03:00", "02:00"});
    disc.toc.tracks[0].audio = false;  // a data track
    StartStopped(disc);
    Press(IdPlay);
    Wait(1200);
    EXPECT_EQ(DriveTrack(), 2);
    EXPECT_EQ(player_->Core().SelectedTrack(), 2);
    // The failure on track 1 is not reported because the second attempt, on track 2, plays; the
    // selection moves along with it.
    EXPECT_TRUE(h_.MessageBoxes().empty());
}

TEST_F(TransportTest, AOneTrackDataDiscCannotStart) {
    auto disc = Disc({"40:00"});
    disc.toc.tracks[0].audio = false;
    StartStopped(disc);
    Press(IdPlay);
    // There is no track 2 to try, so the message comes during the press itself, without a Wait.
    // The size is asserted first because the next lines read the first element.
    ASSERT_EQ(h_.MessageBoxes().size(), 1u);
    EXPECT_EQ(h_.MessageBoxes()[0].text, "Can't start playing");
    EXPECT_EQ(h_.MessageBoxes()[0].type, MB_OK | MB_ICONSTOP);
}

// PLAY in the moment between the start and the first status tick, when the
// player knows nothing of the disc yet: it is carried out by that tick, with
// what the tick has learnt (the track-1 retry needs the number of tracks).
TEST_F(TransportTest, PlayBeforeTheFirstPollIsCarriedOutByIt) {
    struct Case {
        const char* name;
        bool dataTrackOne;
        cdaudio::SimDisc::DiscState state;
        BYTE track;  // where the drive then plays, 0 for nowhere
        const char* message;
    };
    const Case cases[] = {
        {"an audio disc", false, cdaudio::SimDisc::DiscState::Ready, 1, nullptr},
        {"track 1 is data", true, cdaudio::SimDisc::DiscState::Ready, 2, nullptr},
        {"no disc", false, cdaudio::SimDisc::DiscState::None, 0, "Can't start playing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto disc = Disc({"00:30", "03:00", "02:00"});
        disc.toc.tracks[0].audio = !c.dataTrackOne;
        disc.disc = c.state;
        InsertDisc(disc);
        // The harness outlives the player of one round, so messages from the round before must go
        // first.
        h_.ClearMessageBoxes();
        Start();
        Press(IdPlay);
        EXPECT_TRUE(h_.MessageBoxes().empty()) << "nothing is known yet, so nothing has failed";
        EXPECT_NE(drive_->Mode(), MCI_MODE_PLAY) << "the press waits for the first tick";
        // Just one status period, so that the first tick alone has to carry out the press.
        Wait(static_cast<int>(StatusPeriodMs));
        if (c.track) {
            EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
            EXPECT_EQ(DriveTrack(), c.track);
            EXPECT_EQ(player_->Core().PlayKind(), PlayToEnd);
            EXPECT_TRUE(h_.MessageBoxes().empty());
        } else {
            ASSERT_EQ(h_.MessageBoxes().size(), 1u) << "told once, when the tick has seen no disc";
            EXPECT_EQ(h_.MessageBoxes()[0].text, c.message);
        }
        // Gives later ticks the chance to act on the press again, which in the last case would add
        // a second message.
        Wait(1000);
        EXPECT_EQ(h_.MessageBoxes().size(), c.message ? 1u : 0u) << "carried out once only";
        player_.reset();
    }
}

TEST_F(TransportTest, StopBeforeTheFirstPollDropsTheWaitingPlay) {
    InsertDisc(Disc({"03:00", "02:00"}));
    Start();
    Press(IdPlay);
    Press(IdStop);
    // Long enough for the first tick, which would start the drive if the press were still waiting.
    Wait(1000);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_STOP);
    EXPECT_TRUE(h_.MessageBoxes().empty());
}

TEST_F(TransportTest, ThePlayRunsToTheEndOfTheDisc) {
    StartStopped(Disc({"00:02", "00:02"}));
    Press(IdPlay);
    // The two tracks take 4 s; the rest leaves the player time to see the drive stop and change
    // its caption.
    Wait(6000);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_STOP);
    EXPECT_EQ(Caption(), "Sorvane (Stop)");
}

}  // namespace
