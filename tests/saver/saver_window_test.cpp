// The saver window's life: what ends it, what does not, and the unlock
// prompt when it is protected.
#include <cstring>

#include "saver/ask_password_dialog.h"
#include "saver/password.h"
#include "tests/saver/saver_fixture.h"

namespace {

// SetUp clears IgnoreFirstMove, so finding it true here shows that starting the saver sets it.
TEST_F(SaverTest, CoversTheDesktopBlackWithThePointerHidden) {
    Start();
    RECT desktop, window;
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(Saver(), &window);
    EXPECT_EQ(window.left, 0);
    EXPECT_EQ(window.top, 0);
    EXPECT_EQ(window.right, desktop.right);
    EXPECT_EQ(window.bottom, desktop.bottom);
    // CursorCount hides and shows the pointer once and returns the count after that pair, so
    // reading it leaves the count as it was.
    EXPECT_LT(CursorCount(), 0);
    EXPECT_TRUE(saver::IgnoreFirstMove);
    char title[32];
    GetWindowText(Saver(), title, sizeof title);
    EXPECT_STREQ(title, "ScreenSaver");
}

TEST_F(SaverTest, MovesAtTheStartPositionNeverEndIt) {
    Start();
    POINT start = saver_->StartCursorPosition();
    for (int i = 0; i < 5; ++i) MoveTo(start.x, start.y);
    EXPECT_TRUE(SaverAlive());
    EXPECT_TRUE(saver::IgnoreFirstMove) << "moves that go nowhere do not use up the swallowed move";
}

TEST_F(SaverTest, TheFirstMoveAwayIsSwallowedAndTheNextEndsIt) {
    Start();
    // MoveAway measures from the start position, not from the last move: 3 pixels off on both
    // axes, then 4. The first uses up IgnoreFirstMove, so only the second counts as a request to
    // close.
    MoveAway(3);
    EXPECT_TRUE(SaverAlive());
    EXPECT_FALSE(saver::IgnoreFirstMove);
    MoveAway(4);
    EXPECT_FALSE(SaverAlive());
    EXPECT_EQ(CursorCount(), cursorAtStart_) << "the pointer comes back";
}

TEST_F(SaverTest, KeyAndButtonPressesEndItReleasesDoNot) {
    struct Case {
        UINT message;
        bool ends;
    };
    const Case cases[] = {
        {WM_KEYDOWN, true},     {WM_SYSKEYDOWN, true},  {WM_LBUTTONDOWN, true},
        {WM_MBUTTONDOWN, true}, {WM_RBUTTONDOWN, true}, {WM_KEYUP, false},
        {WM_SYSKEYUP, false},   {WM_LBUTTONUP, false},  {WM_MBUTTONUP, false},
        {WM_RBUTTONUP, false},
    };
    for (const auto& c : cases) {
        Start();
        // The key-down for Alt carries VK_MENU as its key code; the other messages go out with 0.
        Send(c.message, c.message == WM_SYSKEYDOWN ? VK_MENU : 0);
        EXPECT_EQ(!SaverAlive(), c.ends) << std::hex << c.message;
        // After a release message the saver is still running with the pointer hidden. Destroying
        // it here must restore the show count too, or the next round would start from a wrong one.
        saver_.reset();
        EXPECT_EQ(CursorCount(), cursorAtStart_);
    }
}

// In a window handed to it by the desktop's screen saver, input and locking
// are the screen saver's: nothing ends the saver but a close request, which
// ends it at once even when it is protected, and the pointer is left alone.
TEST_F(SaverTest, InAHostWindowOnlyACloseRequestEndsItAndNeverThroughThePrompt) {
    WritePrivateProfileString(saver::SaverSection, saver::ProtectedKey, "1", saver::SettingsFile);
    // Built directly with a window id instead of through Start(), which passes none. The switch is
    // already on by then, so a prompt would be possible.
    saver_ = std::make_unique<TSaverWindow>(0x2a);
    saver_->Create();  // no X display here: it stays a window of its own
    ASSERT_TRUE(SaverAlive());
    EXPECT_EQ(CursorCount(), cursorAtStart_);
    for (UINT message : {WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN}) Send(message);
    // Two moves, because a single one might merely have been swallowed as the first move away.
    MoveTo(300, 200);
    MoveTo(10, 10);
    EXPECT_TRUE(SaverAlive());
    Send(WM_CLOSE);
    EXPECT_FALSE(SaverAlive());
    // Closing destroys the window but not the object, which the test still owns, so Prompt() can
    // be asked afterwards.
    EXPECT_EQ(saver_->Prompt(), nullptr);
    EXPECT_FALSE(saver::PasswordViolation);
    EXPECT_EQ(CursorCount(), cursorAtStart_);
}

TEST_F(SaverTest, AScreenSaveRequestIsAnsweredAndStartsNothing) {
    Start();
    EXPECT_EQ(SendMessage(Saver(), WM_SYSCOMMAND, SC_SCREENSAVE, 0), 1);
    // Windows keeps the low four bits of the command for itself: 0xF142 masked with 0xFFF0 is
    // 0xF140, SC_SCREENSAVE again.
    EXPECT_EQ(SendMessage(Saver(), WM_SYSCOMMAND, SC_SCREENSAVE | 0x2, 0), 1) << "the low four bits do not count";
    h_.Pump();
    EXPECT_TRUE(SaverAlive());
}

TEST_F(SaverTest, ProtectionIsTheLowByteOfTheSwitch) {
    struct Case {
        const char* value;
        bool asks;
    };
    // 256 is 0x100, whose low byte is 0, so the key ends the saver; 257 is 0x101, low byte 1, so
    // it asks.
    for (const Case& c : {Case{"256", false}, Case{"1", true}, Case{"257", true}, Case{"0", false}}) {
        Protect(c.value);
        Start();
        Send(WM_KEYDOWN, 'A');
        EXPECT_EQ(SaverAlive(), c.asks) << c.value;
        EXPECT_EQ(saver_->Prompt() != nullptr, c.asks) << c.value;
        // For the protected values this destroys the saver while its prompt is still open; the
        // show count must come out even then as well.
        saver_.reset();
        EXPECT_EQ(CursorCount(), cursorAtStart_) << c.value;
    }
}

class ProtectedSaverTest : public SaverTest {
protected:
    // Each test starts with the prompt already up: the switch and the password are stored first,
    // then a key press asks the running saver to close.
    void SetUp() override {
        SaverTest::SetUp();
        Protect();
        StorePassword(Encoded("secret").c_str());
        Start();
        Send(WM_KEYDOWN, 'A');
    }
    // Gives 0 when there is no prompt, which IsWindow reports as false, so tests can call it after
    // the prompt has gone.
    HWND Prompt() const { return saver_->Prompt() ? saver_->Prompt()->Handle() : 0; }
    void Answer(const char* typed) {
        h_.Type(GetDlgItem(Prompt(), saver::IdTypedPassword), typed);
        SendMessage(Prompt(), WM_COMMAND, IDOK, 0);
        h_.Pump();
    }
};

TEST_F(ProtectedSaverTest, TheRightPasswordEndsTheSaver) {
    ASSERT_TRUE(IsWindowVisible(Prompt()));
    EXPECT_EQ(CursorCount(), cursorAtStart_) << "the pointer shows while the prompt is up";
    saver_->DrawFrame();  // the picture goes on behind the prompt
    // The stored text is "secret"; the encoding ignores the case of letters, so this spelling
    // gives the same bytes.
    Answer("SeCrEt");
    EXPECT_FALSE(SaverAlive());
    EXPECT_EQ(CursorCount(), cursorAtStart_);
}

TEST_F(ProtectedSaverTest, AWrongPasswordOrEscapeLeavesTheSaverAndMarksTheViolation) {
    // The second round has no set-up of its own: it answers the prompt that the last move of the
    // first round raised.
    for (bool escape : {false, true}) {
        ASSERT_TRUE(Prompt());
        if (escape) {
            h_.KeyDown(GetDlgItem(Prompt(), saver::IdTypedPassword), VK_ESCAPE);
        } else {
            Answer("guess");
        }
        EXPECT_TRUE(SaverAlive());
        EXPECT_FALSE(IsWindow(Prompt()));
        EXPECT_TRUE(saver::PasswordViolation);
        EXPECT_LT(CursorCount(), 0) << "the pointer is hidden again";
        // The first move away from the start position is swallowed again; the
        // next raises a new prompt.
        EXPECT_TRUE(saver::IgnoreFirstMove);
        // After the refusal the saver is again as it was at its start: 7 pixels away is swallowed,
        // 9 pixels away asks to close and so brings up the prompt.
        MoveAway(7);
        EXPECT_FALSE(IsWindow(Prompt()));
        MoveAway(9);
        EXPECT_TRUE(IsWindow(Prompt()));
    }
}

TEST_F(ProtectedSaverTest, OnlyOnePromptAtATime) {
    HWND first = Prompt();
    // Both go to the saver's window, not to the prompt, and each is a request to close that would
    // otherwise open a prompt.
    Send(WM_KEYDOWN, 'B');
    Send(WM_LBUTTONDOWN);
    EXPECT_EQ(Prompt(), first);
    // A repeated request must not show the pointer a second time, which would leave the count one
    // too high.
    EXPECT_EQ(CursorCount(), cursorAtStart_);
}

TEST_F(ProtectedSaverTest, OnlyTheFirstTwentyCharactersCount) {
    // Replaced while the prompt is already open, so the test also relies on the password being
    // read no earlier than the answer. The stored text is a to t, 20 characters; the typed one
    // runs on to w, 23, and its last three must be ignored.
    StorePassword(Encoded("abcdefghijklmnopqrst").c_str());
    Answer("abcdefghijklmnopqrstuvw");
    EXPECT_FALSE(SaverAlive());
}

// The home folder is new for each test and no password is stored in it. An empty entry encodes to
// an empty text, which matches that.
TEST_F(SaverTest, ProtectedWithoutAPasswordAnEmptyEntryUnlocks) {
    Protect();
    Start();
    Send(WM_KEYDOWN, 'A');
    ASSERT_TRUE(saver_->Prompt());
    SendMessage(saver_->Prompt()->Handle(), WM_COMMAND, IDOK, 0);
    h_.Pump();
    EXPECT_FALSE(SaverAlive());
}

// A change of the switch while the saver runs counts at the next request.
TEST_F(SaverTest, TheSwitchIsReadAtEveryCloseRequest) {
    // Started before the switch is written: a saver that read it only once, at the start, would
    // end at the key press.
    Start();
    Protect("1");
    Send(WM_KEYDOWN, 'A');
    EXPECT_TRUE(SaverAlive());
}

TEST_F(SaverTest, TheRepositionTimerMovesThePicture) {
    Start();
    saver_->DrawFrame();
    POINT first = saver_->PicturePosition();
    bool moved = false;
    // Up to five steps of 5 seconds on the manual clock, stopping at the first change, so a single
    // step that leaves the picture in place does not fail the test.
    for (int i = 0; i < 5 && !moved; ++i) {
        h_.Advance(std::chrono::milliseconds(5000));
        saver_->DrawFrame();
        POINT now = saver_->PicturePosition();
        moved = now.x != first.x || now.y != first.y;
    }
    EXPECT_TRUE(moved);
    RECT client;
    GetClientRect(Saver(), &client);
    POINT at = saver_->PicturePosition();
    // The position is the picture's top left corner, so its width and height are added to check
    // that the whole picture stays inside the window.
    EXPECT_LE(at.x + TSaverWindow::PictureWidth, client.right);
    EXPECT_LE(at.y + TSaverWindow::PictureHeight, client.bottom);
}

}  // namespace
