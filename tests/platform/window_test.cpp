/*
 * Exercises the window layer by creating real dialogs and plain windows, sending them input, and
 * comparing what they received. Each test builds a Harness first, which supplies clicks, keys and
 * a clock that the test moves by hand. Most of the windows append a string for each message of
 * interest to a vector, so comparing that vector checks the order as well as the content. Tests
 * that run a message loop also create an Application, and the loop ends when its main window is
 * destroyed.
 */
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/app.h"
#include "platform/example/example_dialog.h"
#include "platform/harness.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace {

// Records what reaches it, in order.
class TRecorder : public TDialog {
public:
    TRecorder() : TDialog(nullptr, "TestDlg") {}
    std::vector<std::string> seen;
    // Handled messages return at once and skip TDialog. Destruction is recorded but still passed
    // on, so the base class does its own part too.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        // The tick count goes into the entry so that a test can check when a timer fired as well
        // as which one.
        case WM_TIMER: seen.push_back("timer " + std::to_string(wParam) + " at " + std::to_string(GetTickCount())); return 0;
        // The odd result 42 lets a test see that SendMessage hands back what this method returned.
        case WM_USER + 7: seen.push_back("user " + std::to_string(wParam)); return 42;
        case WM_DESTROY: seen.push_back("destroy"); break;
        default: break;
        }
        return TDialog::WndProc(message, wParam, lParam);
    }

protected:
    // Runs within Create, so each log starts with this entry unless the test clears it. Looking up
    // control 11 here proves that the controls are made before setup is called.
    void SetupWindow() override { seen.push_back("setup, control 11 exists: " + std::to_string(GetDlgItem(Handle(), 11) != 0)); }
    // Records only and does not call TDialog::Command, so no command closes this dialog.
    void Command(int id, int code) override { seen.push_back("command " + std::to_string(id) + "/" + std::to_string(code)); }
};

TEST(Window, DispatchesByMessageAndById) {
    platform::Harness h;
    TRecorder dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(SendMessage(dialog.Handle(), WM_USER + 7, 3, 0), 42);
    PostMessage(dialog.Handle(), WM_USER + 7, 4, 0);
    // The two entries are the setup line and "user 3": the sent message ran at once, while the
    // posted one shows up only after Pump.
    EXPECT_EQ(dialog.seen.size(), 2u) << "a posted message waits for the loop";
    h.Pump();
    h.Click(GetDlgItem(dialog.Handle(), 11));
    h.Click(GetDlgItem(dialog.Handle(), 12));
    EXPECT_EQ(dialog.seen, (std::vector<std::string>{"setup, control 11 exists: 1", "user 3", "user 4",
                                                     "command 11/0", "command 12/0"}));
    EXPECT_EQ(IsDlgButtonChecked(dialog.Handle(), 12), 0u) << "an owner-drawn manual check box waits for its owner";
}

TEST(Window, ManualClockFiresTimersInOrderWithTheirIds) {
    platform::Harness h;
    TRecorder dialog;
    ASSERT_TRUE(dialog.Create());
    // Drops the setup entry so that the log holds timer entries only.
    dialog.seen.clear();
    SetTimer(dialog.Handle(), 423, 200);
    SetTimer(dialog.Handle(), 7, 300);
    // The clock starts at 0, so by 650 timer 423 has fired at 200, 400 and 600, and timer 7 at 300
    // and 600. At the tie on 600, 423 comes first.
    h.Advance(std::chrono::milliseconds(650));
    KillTimer(dialog.Handle(), 423);
    // Goes on to 950. Timer 7 fires at 900, while 423 would have been due at 800 and must stay
    // silent after KillTimer.
    h.Advance(std::chrono::milliseconds(300));
    EXPECT_EQ(dialog.seen, (std::vector<std::string>{"timer 423 at 200", "timer 7 at 300", "timer 423 at 400",
                                                     "timer 423 at 600", "timer 7 at 600", "timer 7 at 900"}));
    EXPECT_EQ(h.Now(), 950u);
}

TEST(Window, DestroyingADialogTellsItAndFreesItsHandles) {
    platform::Harness h;
    TRecorder dialog;
    ASSERT_TRUE(dialog.Create());
    // Both handles are copied before the destruction, because dialog.Handle() is 0 afterwards and
    // could no longer be used to ask about the old window.
    HWND handle = dialog.Handle(), button = GetDlgItem(handle, 11);
    SetTimer(handle, 1, 10);
    EXPECT_TRUE(DestroyWindow(handle));
    EXPECT_EQ(dialog.seen.back(), "destroy");
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(IsWindow(button));
    EXPECT_EQ(dialog.Handle(), 0u);
    h.Advance(std::chrono::milliseconds(50));  // the timer died with the window
    EXPECT_EQ(dialog.seen.back(), "destroy");
}

TEST(Window, MissingTemplateFailsToCreate) {
    platform::Harness h;
    TDialog dialog(nullptr, "NoSuchDialog");
    // A template name that is not found makes Create return false and leaves the handle at 0.
    EXPECT_FALSE(dialog.Create());
    EXPECT_EQ(dialog.Handle(), 0u);
}

TEST(Window, TextAndStateOfControls) {
    platform::Harness h;
    TRecorder dialog;
    ASSERT_TRUE(dialog.Create());
    HWND d = dialog.Handle();
    EXPECT_TRUE(SetDlgItemText(d, 16, "Status Line"));
    // Room for five characters and the terminating null, so the longer texts below must be cut:
    // "Status Line" becomes "Statu", and the count returned leaves out the null.
    char text[6];
    EXPECT_EQ(GetDlgItemText(d, 16, text, sizeof text), 5u);
    EXPECT_STREQ(text, "Statu");
    // The control still holds all 11 characters; only the copy was cut.
    EXPECT_EQ(GetWindowTextLength(GetDlgItem(d, 16)), 11);
    CheckDlgButton(d, 12, 1);
    EXPECT_EQ(IsDlgButtonChecked(d, 12), 1u);
    EnableWindow(GetDlgItem(d, 11), FALSE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 11)));
    h.Click(GetDlgItem(d, 11));
    // The one entry is the setup line. It also shows that CheckDlgButton above sent no command.
    EXPECT_EQ(dialog.seen.size(), 1u) << "a disabled button does not click";
    SetWindowText(d, "Sorvane (Stop)");
    GetWindowText(d, text, sizeof text);
    EXPECT_STREQ(text, "Sorva");
}

TEST(Window, KeyboardEnterAndEscape) {
    platform::Harness h;
    TRecorder dialog;
    ASSERT_TRUE(dialog.Create());
    ShowWindow(dialog.Handle(), SW_SHOW);
    SetFocus(GetDlgItem(dialog.Handle(), 11));
    // Enter presses the focused button 11. Escape gives command 2, IDCANCEL, whichever control
    // gets the key, and Space clicks once its press and release are both in.
    h.KeyDown(GetDlgItem(dialog.Handle(), 11), VK_RETURN);
    h.KeyDown(GetDlgItem(dialog.Handle(), 13), VK_ESCAPE);
    h.KeyDown(GetDlgItem(dialog.Handle(), 11), VK_SPACE);
    h.KeyUp(GetDlgItem(dialog.Handle(), 11), VK_SPACE);
    EXPECT_EQ(dialog.seen, (std::vector<std::string>{"setup, control 11 exists: 1", "command 11/0", "command 2/0",
                                                     "command 11/0"}));
}

TEST(Window, ExampleDialogWorksAndShowsTheButtonLibraryLook) {
    platform::Harness h;
    TExampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    ShowWindow(dialog.Handle(), SW_SHOW);
    // Three seconds of the manual clock give three ticks, one a second, without any real waiting.
    h.Advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(dialog.Ticks(), 3);
    h.Click(GetDlgItem(dialog.Handle(), 102));
    EXPECT_TRUE(dialog.LampOn());
    h.Type(GetDlgItem(dialog.Handle(), 101), "Ada");
    h.Click(GetDlgItem(dialog.Handle(), 110));
    // ASSERT rather than EXPECT, since the lines below index the first box and must not run on an
    // empty list.
    ASSERT_EQ(h.MessageBoxes().size(), 1u);
    EXPECT_EQ(h.MessageBoxes()[0].text, "Hello, Ada!");
    EXPECT_EQ(h.MessageBoxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
    auto shot = std::filesystem::temp_directory_path() / "platform_example.png";
    ASSERT_TRUE(h.Screenshot(dialog.Handle(), shot.string()));
    // Checks only that an image of some size was written; its pixels are not compared.
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    h.Click(GetDlgItem(dialog.Handle(), IDOK));
    EXPECT_FALSE(IsWindow(dialog.Handle()));
}

// A modal dialog disables its owner and returns what ended it.
class TModal : public TDialog {
public:
    explicit TModal(TWindow* parent) : TDialog(parent, "TestDlg") {}
protected:
    void Command(int id, int code) override {
        // Ends with 77, a value unlike the usual button ids, so the test can tell that Execute
        // returned this very result.
        if (id == 11) EndDialog(77);
        else TDialog::Command(id, code);
    }
};

TEST(Window, ModalDialogReturnsItsResult) {
    platform::Harness h;
    TRecorder owner;
    ASSERT_TRUE(owner.Create());
    bool ownerDisabled = false;
    // Has to be set before Execute, which does not return until the dialog ends. The callback runs
    // while the dialog is open, the only time the owner can be seen disabled.
    h.OnModal([&](HWND modal) {
        ownerDisabled = !IsWindowEnabled(owner.Handle());
        h.Click(GetDlgItem(modal, 11));
    });
    TModal modal(&owner);
    EXPECT_EQ(modal.Execute(), 77);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    EXPECT_EQ(h.UnendedModals(), 0);
    // With no callback nobody ends the dialog. Execute then returns IDCANCEL instead of hanging,
    // and the harness counts the dialog as unended.
    h.OnModal(nullptr);
    TModal forgotten(&owner);
    EXPECT_EQ(forgotten.Execute(), IDCANCEL);
    EXPECT_EQ(h.UnendedModals(), 1);
}

}  // namespace

namespace {

// A plain window, as the screen saver uses: input arrives as posted
// messages, and the loop that never waits runs the idle step only when no
// message is pending.
class TPlain : public TWindow {
public:
    std::vector<std::string> seen;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_KEYDOWN: seen.push_back("key " + std::to_string(wParam)); return 0;
        case WM_USER: seen.push_back("user"); return 0;
        default: return TWindow::WndProc(message, wParam, lParam);
        }
    }
};

TEST(Window, IdleLoopHandlesMessagesFirstAndEndsWithTheMainWindow) {
    platform::Harness h;
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    platform::Application app(argc, argv, "test");
    TPlain window;
    ASSERT_TRUE(window.CreateWindowed("ScreenSaver", WS_POPUP, 0, 0, 320, 200));
    RECT client;
    GetClientRect(window.Handle(), &client);
    EXPECT_EQ(client.right, 320);
    ShowWindow(window.Handle(), SW_SHOW);
    h.KeyDown(window.Handle(), VK_SPACE);  // queued, not yet handled
    int idles = 0;
    int code = app.RunWithIdle(window, [&] {
        window.seen.push_back("idle");
        // The message posted in the second step must be logged before the third, which is why
        // "user" stands between the two pairs of "idle".
        if (++idles == 2) PostMessage(window.Handle(), WM_USER, 0, 0);
        // Destroying the main window is what ends the loop, so no fifth step follows.
        if (idles == 4) DestroyWindow(window.Handle());
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(window.seen, (std::vector<std::string>{"key 32", "idle", "idle", "user", "idle", "idle"}));
}

// Ctrl+Q closes the main window as its close button would; Q alone is a key
// like any other.
TEST(Window, CtrlQClosesTheMainWindow) {
    platform::Harness h;
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    platform::Application app(argc, argv, "test");
    struct TClosing : TPlain {
        LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            // Only notes the message; passing it on lets the default handling destroy the window.
            if (message == WM_CLOSE) seen.push_back("close");
            return TPlain::WndProc(message, wParam, lParam);
        }
    } window;
    ASSERT_TRUE(window.CreateWindowed("ScreenSaver", WS_POPUP, 0, 0, 320, 200));
    ShowWindow(window.Handle(), SW_SHOW);
    int idles = 0;
    int code = app.RunWithIdle(window, [&] {
        if (++idles == 1) h.KeyDown(window.Handle(), 'Q');
        if (idles == 2) h.CtrlKey(window.Handle(), 'Q');
        // Posted messages go before the next idle step: by the third the
        // close has come, or it will not.
        if (idles == 3) DestroyWindow(window.Handle());
    });
    EXPECT_EQ(code, 0);
    // 81 is the code of 'Q'. It appears once, so the Q pressed with Ctrl did not also arrive as a
    // plain key.
    EXPECT_EQ(window.seen, (std::vector<std::string>{"key 81", "close"}));
    // Two steps mean that the close ended the loop, not the fallback in the third step.
    EXPECT_EQ(idles, 2);
}

// The desktop ties a program's windows to its menu entry by the id: the X11
// window class (the toolkit's application name) and the Wayland app id.
TEST(Window, TheApplicationsIdIsItsWindowClassAndAppId) {
    platform::Harness h;
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    platform::Application app(argc, argv, "org.example.LayerTest");
    // One id given to Application must reach both names.
    EXPECT_EQ(QGuiApplication::applicationName().toStdString(), "org.example.LayerTest");
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "org.example.LayerTest");
}

// The paced loop sleeps between idle steps, but what arrives meanwhile (here
// a message posted from another thread) is handled before the next step.
TEST(Window, PacedIdleLoopWakesForMessagesAndEndsWithTheMainWindow) {
    platform::Harness h;
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    platform::Application app(argc, argv, "test");
    TPlain window;
    ASSERT_TRUE(window.CreateWindowed("ScreenSaver", WS_POPUP, 0, 0, 320, 200));
    ShowWindow(window.Handle(), SW_SHOW);
    std::thread poster;
    int idles = 0;
    int code = app.RunWithPacedIdle(window, [&]() -> DWORD {
        window.seen.push_back("idle");
        if (++idles == 1) poster = std::thread([&] { PostMessage(window.Handle(), WM_USER, 0, 0); });
        if (idles == 3) DestroyWindow(window.Handle());
        return 100;
    });
    // Joined before any ASSERT can leave the test early, because destroying a thread that is still
    // joinable ends the process.
    poster.join();
    EXPECT_EQ(code, 0);
    ASSERT_GE(window.seen.size(), 3u);
    // The other thread may post before or after the second step, so the test counts "user" instead
    // of comparing the whole order.
    EXPECT_EQ(std::count(window.seen.begin(), window.seen.end(), "user"), 1);
    EXPECT_EQ(window.seen.back(), "idle");
}

}  // namespace

namespace {

// An object bound to one control of a dialog: it hears the control's
// messages first, keeps timers of its own, and leaves the rest to the button.
class THeldButton : public TWindow {
public:
    // Built before the dialog is created; the id ties it to the control, and its handle is filled
    // in by Create. The log is held by reference, so the vector must outlive this object.
    THeldButton(TWindow* parent, int id, std::vector<std::string>& log) : TWindow(parent, id), log_(log) {}
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_LBUTTONDOWN:
            log_.push_back("held");
            SetTimer(Handle(), 424, 50);
            break;
        case WM_LBUTTONUP:
            log_.push_back("released");
            KillTimer(Handle(), 424);
            break;
        case WM_TIMER:
            log_.push_back("step " + std::to_string(GetTickCount()));
            return 0;
        default:
            break;
        }
        // The button still needs the mouse messages to make its click. Since the object logs
        // first, "released" comes before "command 11/0".
        return DefWindowProc(message, wParam, lParam);
    }

private:
    std::vector<std::string>& log_;
};

TEST(Window, ObjectsBoundToControlsHearThemFirst) {
    platform::Harness h;
    TRecorder dialog;
    THeldButton held(&dialog, 11, dialog.seen);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(held.Handle(), GetDlgItem(dialog.Handle(), 11));
    dialog.seen.clear();
    h.MouseDown(held.Handle());
    // The timer of 50 fires at 50 and 100. It is killed at 120, so the second advance must add no
    // step at 150.
    h.Advance(std::chrono::milliseconds(120));
    h.MouseUp(held.Handle());
    h.Advance(std::chrono::milliseconds(120));
    EXPECT_EQ(dialog.seen, (std::vector<std::string>{"held", "step 50", "step 100", "released", "command 11/0"}));
    DestroyWindow(dialog.Handle());
    EXPECT_EQ(held.Handle(), 0u);
}

}  // namespace

namespace {

POINT TopLeft(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return {r.left, r.top};
}

// Maps the client area's corner to the screen, which leaves out the frame and title that TopLeft
// includes.
POINT ClientOrigin(HWND window) {
    POINT p{0, 0};
    ClientToScreen(window, &p);
    return p;
}

// A pop-up with an owner opens where its template puts it in the owner's
// client area, wherever the owner is; a place the program sets is kept.
TEST(Window, PopUpsOpenRelativeToTheirOwner) {
    platform::Harness h;
    TRecorder owner;
    ASSERT_TRUE(owner.Create());
    ShowWindow(owner.Handle(), SW_SHOW);
    TDialog popup(&owner, "KeysDlg");  // template at 20,15 dialog units
    ASSERT_TRUE(popup.Create());
    for (POINT ownerAt : {POINT{30, 100}, POINT{412, 277}}) {
        ShowWindow(popup.Handle(), SW_HIDE);
        // SWP_NOSIZE and SWP_NOZORDER make the call ignore the zero size and the zero window to
        // insert after, so only the position changes.
        SetWindowPos(owner.Handle(), 0, ownerAt.x, ownerAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(popup.Handle(), SW_SHOW);
        POINT origin = ClientOrigin(owner.Handle()), at = TopLeft(popup.Handle());
        // A dialog unit is two pixels both ways here: 20,15 in the template becomes 40,30 from the
        // owner's client corner. The pop-up is hidden while the owner moves, so its place must be
        // worked out again on showing.
        EXPECT_EQ(at.x, origin.x + 40) << ownerAt.x;
        EXPECT_EQ(at.y, origin.y + 30) << ownerAt.y;
    }
    // From here the position is the program's own, so moving the owner and showing the pop-up
    // again must leave it at 500,60.
    SetWindowPos(popup.Handle(), 0, 500, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(popup.Handle(), SW_HIDE);
    SetWindowPos(owner.Handle(), 0, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(popup.Handle(), SW_SHOW);
    EXPECT_EQ(TopLeft(popup.Handle()).x, 500) << "a screen position the program chose stays";
    EXPECT_EQ(TopLeft(popup.Handle()).y, 60);
}

}  // namespace
