// The player on a drive whose sound server goes away: status line 1 says so
// once per loss and gives way again when the sound is back.
#include "player/core/player_ids.h"
#include "tests/player/player_fixture.h"

using namespace player;

namespace {

class SoundNoteTest : public PlayerTest {
protected:
    // Polls until status line 1 reads `text`, for at most `bound` ms of the
    // player's clock; the device is asked every few seconds while it plays.
    bool LineBecomes(const std::string& text, int bound = 5000) {
        for (int waited = 0; waited <= bound; waited += 200) {
            if (Text(IdStatusLine1) == text) return true;
            Wait(200);
        }
        return false;
    }
};

TEST_F(SoundNoteTest, TheLineSaysOncePerLossAndGoesWhenTheSoundIsBack) {
    StartStopped(Disc({"00:08", "03:00", "03:00"}));
    Press(IdPlay);
    Wait(400);
    drive_->SetSoundServerLost(true);
    EXPECT_TRUE(LineBecomes("No sound: sound server lost"));

    // Once said, the note is not said again while the loss lasts: the next
    // track's text replaces it and stays.
    ASSERT_TRUE(LineBecomes("", 9000)) << "the next track never took the line";
    ASSERT_EQ(DriveTrack(), 2);
    Wait(4000);
    EXPECT_EQ(Text(IdStatusLine1), "");

    // The sound comes back, is lost again: said again, and gone once it is
    // back, all within track 2.
    drive_->SetSoundServerLost(false);
    Wait(4000);
    drive_->SetSoundServerLost(true);
    EXPECT_TRUE(LineBecomes("No sound: sound server lost"));
    drive_->SetSoundServerLost(false);
    EXPECT_TRUE(LineBecomes(""));
    EXPECT_EQ(DriveTrack(), 2);
}

TEST_F(SoundNoteTest, APlayStartedWithoutSoundIsToldAtOnce) {
    StartStopped(Tracks(3));
    drive_->SetSoundServerLost(true);
    Wait(4000);
    EXPECT_EQ(Text(IdStatusLine1), "") << "a stopped drive plays nothing to miss";
    Press(IdPlay);
    Wait(400);
    EXPECT_EQ(Text(IdStatusLine1), "No sound: sound server lost");
}

TEST_F(SoundNoteTest, TheQueueKeepsItsText) {
    StartStopped(Tracks(3));
    Press(IdQueueMode);
    Press(IdMarkTrack);
    Press(IdPlay);
    Wait(400);
    std::string queueText = Text(IdStatusLine1);
    ASSERT_NE(queueText.find("in queue"), std::string::npos) << queueText;
    drive_->SetSoundServerLost(true);
    Wait(4000);
    EXPECT_EQ(Text(IdStatusLine1), queueText);
}

}  // namespace
