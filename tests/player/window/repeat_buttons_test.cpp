// The seek buttons and the intro length's arrows: the arithmetic, and the
// buttons held, clicked and keyed on the running player.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "player/core/player_ids.h"
#include "player/window/repeat_buttons.h"
#include "tests/player/player_fixture.h"

using namespace player;

namespace {

DWORD At(BYTE minutes, BYTE seconds, BYTE track = 1) { return MCI_MAKE_TMSF(track, minutes, seconds, 0); }

TEST(SeekArithmetic, ForwardStepsStopShortOfTheTrackEnd) {
    struct Case {
        DWORD from;
        BYTE step;
        DWORD end;
        DWORD expected;
    } cases[] = {
        {At(3, 55), 12, At(5, 0), At(4, 7)},   // carries into the next minute
        {At(0, 58), 3, At(4, 10), At(1, 1)},
        {At(4, 5), 4, At(4, 10), At(4, 9)},    // the last second before the end
        {At(4, 5), 5, At(4, 10), At(4, 5)},    // would reach 04:10: stays
        {At(4, 9), 1, At(4, 10), At(4, 9)},
        {At(0, 0), 1, 0, At(0, 0)},            // no disc: never moves
        {At(0, 30), 59, 0, At(0, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seek::Forward(c.from, c.step, c.end, 1), c.expected)
            << MCI_TMSF_MINUTE(c.from) << ":" << MCI_TMSF_SECOND(c.from) << " +" << int(c.step);
    // The target is built on the polled track, with no frames.
    EXPECT_EQ(seek::Forward(MCI_MAKE_TMSF(2, 1, 0, 40), 1, At(3, 0), 3), MCI_MAKE_TMSF(3, 1, 1, 0));
}

TEST(SeekArithmetic, BackwardStepsStayAtTheTrackStart) {
    DWORD position = At(4, 3);
    EXPECT_TRUE(seek::Backward(position, 12, 1));
    EXPECT_EQ(position, At(3, 51));
    position = At(0, 5);
    EXPECT_FALSE(seek::Backward(position, 7, 1)) << "fewer seconds left than a step";
    EXPECT_EQ(position, At(0, 5));
    EXPECT_TRUE(seek::Backward(position, 5, 1));
    EXPECT_EQ(position, At(0, 0));
    EXPECT_FALSE(seek::Backward(position, 1, 1));
}

TEST(SeekArithmetic, TheStepGrowsEveryNineTicksAfterTheFirstTen) {
    BYTE step = 1, ticks = 0;
    std::vector<int> stepOfTick(700);  // the step each tick moves by
    for (int tick = 1; tick < 700; ++tick) {
        stepOfTick[tick] = step;
        seek::Accelerate(step, ticks);
    }
    EXPECT_EQ(stepOfTick[10], 1);
    EXPECT_EQ(stepOfTick[11], 2);
    EXPECT_EQ(stepOfTick[100], 11);
    EXPECT_EQ(stepOfTick[523], 58);
    EXPECT_EQ(stepOfTick[524], 59);
    EXPECT_EQ(stepOfTick[699], 59);
}

class RepeatButtonTest : public PlayerTest {
protected:
    void StartPlaying(int ms) {
        InsertDisc(Disc({"04:10", "03:00", "02:00"}));
        Start();
        Wait(400);
        ShowWindow(Editor(), SW_HIDE);
        Press(IdPlay);
        Wait(ms);
    }
    HWND Button(int id) const { return GetDlgItem(player_->Handle(), id); }
    BYTE DriveSecond() const { return MCI_TMSF_SECOND(drive_->Position()); }
};

TEST_F(RepeatButtonTest, HoldingFastForwardMovesTheTargetAndPlaysFromItOnRelease) {
    StartPlaying(3000);
    int start = MCI_TMSF_SECOND(player_->Core().Shared().CurrentPosition);
    ASSERT_GE(start, 2);
    auto shown = [&](int seconds) {
        char text[8];
        std::snprintf(text, sizeof text, "00:%02d", seconds);
        return std::string(text);
    };
    h_.MouseDown(Button(IdFastForward));
    Wait(40);
    EXPECT_FALSE(player_->Core().Shared().Seeking) << "not before the first tick";
    Wait(10 * 50);  // ten ticks of one second
    EXPECT_TRUE(player_->Core().Shared().Seeking);
    EXPECT_EQ(Text(IdPositionTime), shown(start + 10));
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY) << "the drive plays on while the target moves";
    EXPECT_LE(DriveSecond(), start + 1);
    Wait(9 * 50);  // nine ticks of two seconds
    EXPECT_EQ(Text(IdPositionTime), shown(start + 28)) << "the poll leaves the target shown";

    h_.MouseUp(Button(IdFastForward));
    EXPECT_FALSE(player_->Core().Shared().Seeking);
    DWORD target = MCI_MAKE_TMSF(1, 0, start + 28, 0);
    EXPECT_EQ(drive_->Position(), target);
    EXPECT_EQ(player_->Core().CdAudio().PlayParams().dwFrom, target);
    Wait(2100);
    EXPECT_EQ(Text(IdPositionTime), shown(start + 30));
}

TEST_F(RepeatButtonTest, RewindOverTheTrackStartAndAClickTooShortToStep) {
    StartPlaying(2200);
    h_.MouseDown(Button(IdRewind));
    Wait(200);  // 00:02 back by one second a tick: stays at 00:00
    EXPECT_EQ(Text(IdPositionTime), "00:00");
    h_.MouseUp(Button(IdRewind));
    EXPECT_EQ(drive_->Position(), MCI_MAKE_TMSF(1, 0, 0, 0));

    Press(IdStop);
    Wait(400);
    h_.Click(Button(IdFastForward));  // no tick: plays from the last polled position
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
    EXPECT_EQ(drive_->Position(), player_->Core().Shared().CurrentPosition);
}

TEST_F(RepeatButtonTest, TheSpaceBarStepsOneSecondPerKeyWithoutAcceleration) {
    StartPlaying(1000);
    HWND ffwd = Button(IdFastForward);
    SetFocus(ffwd);
    h_.MouseDown(ffwd);  // the pointer over the button, then a quick release
    h_.MouseUp(ffwd);
    Wait(200);
    DWORD start = player_->Core().Shared().CurrentPosition;
    for (int repeat = 0; repeat < 30; ++repeat) h_.KeyDown(ffwd, VK_SPACE);
    EXPECT_TRUE(player_->Core().Shared().Seeking);
    EXPECT_EQ(MCI_TMSF_SECOND(player_->Core().Shared().CurrentPosition), MCI_TMSF_SECOND(start) + 30);
    h_.KeyUp(ffwd, VK_SPACE);
    EXPECT_FALSE(player_->Core().Shared().Seeking);
    EXPECT_EQ(drive_->Position(), player_->Core().Shared().CurrentPosition);
}

TEST_F(RepeatButtonTest, LosingTheMouseEndsTheHoldAsAReleaseWould) {
    StartPlaying(1000);
    HWND ffwd = Button(IdFastForward);
    h_.MouseDown(ffwd);
    Wait(250);
    ASSERT_TRUE(player_->Core().Shared().Seeking);
    EnableWindow(ffwd, FALSE);  // the button goes from under the mouse before the release
    h_.Pump();
    EXPECT_FALSE(player_->Core().Shared().Seeking);
    DWORD target = player_->Core().Shared().CurrentPosition;
    EXPECT_EQ(drive_->Position(), target);
    std::string shown = Text(IdPositionTime);
    Wait(1200);
    EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
    EXPECT_NE(Text(IdPositionTime), shown) << "the poll runs again";
    EXPECT_EQ(MCI_TMSF_SECOND(drive_->Position()), MCI_TMSF_SECOND(target) + 1) << "played on from the target";
    h_.MouseUp(ffwd);  // the late release finds no hold
    EXPECT_FALSE(player_->Core().Shared().Seeking);
}

class IntroSpinTest : public RepeatButtonTest {
protected:
    void StartWith(const char* introLength) {
        if (introLength) WritePrivateProfileString("Sorvane", "Intro length", introLength, "SORVAN.INI");
        InsertDisc(Tracks(3));
        Start();
    }
    int16_t Length() const { return player_->Core().Shared().IntroLength; }
};

TEST_F(IntroSpinTest, ClickDoubleClickAndHold) {
    StartWith(nullptr);
    HWND up = Button(IdIntroUp), down = Button(IdIntroDown);
    h_.Click(up);
    EXPECT_EQ(Length(), 6) << "a short click counts one, at the release";
    EXPECT_EQ(Text(IdIntroLength), "06");
    h_.Click(up);
    SendMessage(up, WM_LBUTTONDBLCLK, 0, 0);
    h_.MouseUp(up);
    EXPECT_EQ(Length(), 8) << "a double-click counts two";
    h_.MouseDown(down);
    Wait(3 * 80);
    EXPECT_EQ(Length(), 5);
    h_.MouseUp(down);
    EXPECT_EQ(Length(), 5) << "the release after ticks adds nothing";

    h_.MouseDown(up);
    Wait(40 * 80);
    h_.MouseUp(up);
    EXPECT_EQ(Length(), 30);
    EXPECT_EQ(Text(IdIntroLength), "30");
    h_.MouseDown(down);
    Wait(40 * 80);
    h_.MouseUp(down);
    EXPECT_EQ(Length(), 0);
    EXPECT_EQ(Text(IdIntroLength), "00");
    h_.Click(up);
    Press(IdExit);
    EXPECT_EQ(GetPrivateProfileInt("Sorvane", "Intro length", -1, "SORVAN.INI"), 1);
}

TEST_F(IntroSpinTest, ValuesOutsideTheRangeOnlyMoveTowardsIt) {
    StartWith("45");
    h_.Click(Button(IdIntroUp));
    EXPECT_EQ(Length(), 45);
    h_.Click(Button(IdIntroDown));
    EXPECT_EQ(Length(), 44);
    player_.reset();

    StartWith("-3");
    h_.Click(Button(IdIntroDown));
    EXPECT_EQ(Length(), -3);
    h_.Click(Button(IdIntroUp));
    EXPECT_EQ(Length(), -2);
}

TEST_F(IntroSpinTest, TheSpaceBarOnAnArrowHoldsThePoll) {
    StartWith(nullptr);
    HWND up = Button(IdIntroUp);
    SetFocus(up);
    h_.MouseDown(up);
    h_.MouseUp(up);
    h_.KeyDown(up, VK_SPACE);
    EXPECT_TRUE(player_->Core().Shared().Seeking);
    EXPECT_EQ(Length(), 7);
    h_.KeyUp(up, VK_SPACE);
    EXPECT_FALSE(player_->Core().Shared().Seeking);
    EXPECT_EQ(Length(), 7);
}

}  // namespace
