// The clock and the desktop's dialogs reach the window layer as services:
// whatever a test installs gets every timer, tick count, message box and
// help request, and a harness gives back the services it found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/harness.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/services.h"
#include "platform/window.h"

namespace {

class RecordingClock : public platform::Clock {
public:
    uint64_t now = 0;
    std::vector<std::string> log;
    uint64_t Now() override { return now; }
    void Start(HWND, UINT id, UINT periodMs) override { log.push_back("start " + std::to_string(id) + " " + std::to_string(periodMs)); }
    void Stop(HWND, UINT id) override { log.push_back("stop " + std::to_string(id)); }
};

class ScriptedDialogs : public platform::DesktopDialogs {
public:
    std::vector<std::string> log;
    int MessageBox(HWND, const std::string& text, const std::string& caption, UINT) override {
        log.push_back(caption + ": " + text);
        return IDNO;
    }
    bool Help(const std::string& file, UINT command, DWORD data) override {
        log.push_back("help " + file + " " + std::to_string(command) + " " + std::to_string(data));
        return false;
    }
    std::string AskSavePath(const OPENFILENAME&, const std::string&) override { return {}; }
    void RunModal(HWND, const std::function<bool()>&) override {}
};

class TTicking : public TWindow {
public:
    std::vector<UINT> timers;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_TIMER) timers.push_back(static_cast<UINT>(wParam));
        return TWindow::WndProc(message, wParam, lParam);
    }
};

TEST(Services, TimersAndTicksComeFromTheInstalledClock) {
    platform::Harness h;
    RecordingClock clock;
    platform::Services before = platform::UseServices({&clock, nullptr, false});
    {
        TTicking window;
        ASSERT_TRUE(window.CreateWindowed("Ticking", WS_POPUP, 0, 0, 100, 100));
        SetTimer(window.Handle(), 7, 250);
        SetTimer(window.Handle(), 7, 100);
        KillTimer(window.Handle(), 7);
        SetTimer(window.Handle(), 8, 50);
        clock.now = 1234;
        EXPECT_EQ(GetTickCount(), 1234u);

        // A timer due twice before its first WM_TIMER is handled posts one.
        platform::TimerDue(window.Handle(), 8);
        platform::TimerDue(window.Handle(), 8);
        platform::TimerDue(window.Handle(), 7);  // killed: nothing
        h.Pump();
        EXPECT_EQ(window.timers, std::vector<UINT>{8});
        platform::TimerDue(window.Handle(), 8);
        h.Pump();
        EXPECT_EQ(window.timers, (std::vector<UINT>{8, 8}));
        DestroyWindow(window.Handle());
    }
    EXPECT_EQ(clock.log, (std::vector<std::string>{"start 7 250", "start 7 100", "stop 7", "start 8 50", "stop 8"}))
        << "a destroyed window's timers stop on the clock that runs them";
    platform::UseServices(before);
}

TEST(Services, MessageBoxesAndHelpGoToTheInstalledDialogs) {
    platform::Harness h;
    ScriptedDialogs dialogs;
    platform::Services before = platform::UseServices({nullptr, &dialogs, false});
    EXPECT_EQ(MessageBox(0, "Delete it?", "Catalog", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(0, nullptr, nullptr, MB_OK), IDNO);
    EXPECT_FALSE(WinHelp(0, "GUIDE.HLP", HELP_CONTEXT, 12));
    EXPECT_FALSE(WinHelp(0, nullptr, HELP_QUIT, 0)) << "no file: nothing to ask";
    EXPECT_EQ(dialogs.log, (std::vector<std::string>{"Catalog: Delete it?", ": ", "help GUIDE.HLP 1 12"}));
    EXPECT_TRUE(h.MessageBoxes().empty());
    platform::UseServices(before);
}

// A harness replaces whatever it finds and puts it back when it ends, so a
// second harness, or a test's own services, carry on as they were.
TEST(Services, AHarnessGivesBackTheServicesItFound) {
    RecordingClock clock;
    ScriptedDialogs dialogs;
    platform::Services before = platform::UseServices({&clock, &dialogs, true});
    {
        platform::Harness h;
        EXPECT_NE(&platform::CurrentClock(), &clock);
        EXPECT_NE(&platform::CurrentDialogs(), &dialogs);
        EXPECT_FALSE(platform::SessionBusOffered()) << "a harness keeps tests off the desktop's media controls";
        MessageBox(0, "recorded", "by the harness", MB_OK);
        EXPECT_EQ(h.MessageBoxes().size(), 1u);
    }
    EXPECT_EQ(&platform::CurrentClock(), &clock);
    EXPECT_EQ(&platform::CurrentDialogs(), &dialogs);
    EXPECT_TRUE(platform::SessionBusOffered());
    EXPECT_TRUE(dialogs.log.empty());
    platform::UseServices(before);
}

}  // namespace
