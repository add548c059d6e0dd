// The program's start: the command line's choice and the paced frames.
#include "saver/saver_application.h"
#include "tests/saver/saver_fixture.h"

namespace {

// Checks how the command line picks the saver's mode and how idle steps become evenly spaced
// frames. The first two tests run tables of arguments through static functions, so they need
// neither a window nor the fixture. The other two build a TSaverApplication on SaverTest, call
// InitMainWindow first and then drive IdleStep by hand. Time moves only where a test advances the
// fixture's clock.
TEST(SaverCommandLine, OnlyAnExactFirstSwitchConfigures) {
    struct Case {
        std::vector<std::string> arguments;
        bool configure;
    };
    const Case cases[] = {
        {{"/c"}, true},   {{"-c"}, true},       {{"/C"}, false},      {{"-C"}, false},
        {{}, false},      {{"/s"}, false},      {{"/c:1234"}, false}, {{"/p", "/c"}, false},
        {{"-c", "x"}, true}, {{"c"}, false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += a + " ";
        EXPECT_EQ(TSaverApplication::IsConfigSwitch(c.arguments), c.configure) << shown;
    }
}

// How xscreensaver and its settings dialog hand the saver a window, and
// what is not a window id.
TEST(SaverCommandLine, AHandedWindowComesFromItsSwitchOrTheEnvironment) {
    using Mode = TSaverCommandLine::Mode;
    struct Case {
        std::vector<std::string> arguments;
        const char* environment;  // $XSCREENSAVER_WINDOW
        Mode mode;
        uint64_t window;
        bool error;
    };
    // The rows fix an order of precedence: the configure switch beats the environment, an id given
    // as an argument beats it too (42 over 0x10), and the environment beats -root (16). An empty
    // variable counts as unset. Zero, negative numbers and 0x100000000, one past 32 bits, are
    // errors, and the mode then stays HostWindow and does not fall back to full screen.
    const Case cases[] = {
        {{}, nullptr, Mode::FullScreen, 0, false},
        {{"/s"}, nullptr, Mode::FullScreen, 0, false},
        {{}, "", Mode::FullScreen, 0, false},
        {{"/c"}, "0x10", Mode::Configure, 0, false},
        {{"-window-id", "0x2a"}, nullptr, Mode::HostWindow, 42, false},
        {{"--root", "--window-id", "0x20001A"}, nullptr, Mode::HostWindow, 0x20001A, false},
        {{"--window-id", "42"}, "0x10", Mode::HostWindow, 42, false},
        {{"-root"}, nullptr, Mode::RootWindow, 0, false},
        {{"--root"}, "0x10", Mode::HostWindow, 16, false},
        {{}, "0x10", Mode::HostWindow, 16, false},
        {{"--fps"}, "16", Mode::HostWindow, 16, false},
        {{"-window-id"}, nullptr, Mode::HostWindow, 0, true},
        {{"-window-id", "zz"}, nullptr, Mode::HostWindow, 0, true},
        {{"-window-id", "0"}, nullptr, Mode::HostWindow, 0, true},
        {{"-window-id", "-5"}, nullptr, Mode::HostWindow, 0, true},
        {{"-window-id", "0x100000000"}, nullptr, Mode::HostWindow, 0, true},
        {{}, "junk", Mode::HostWindow, 0, true},
    };
    for (const auto& c : cases) {
        std::string shown = c.environment ? std::string("env=") + c.environment + " " : "";
        for (const auto& a : c.arguments) shown += a + " ";
        const auto line = TSaverCommandLine::Parse(c.arguments, c.environment);
        EXPECT_EQ(line.mode, c.mode) << shown;
        EXPECT_EQ(!line.error.empty(), c.error) << shown;
        if (!c.error) {
            EXPECT_EQ(line.hostWindow, c.window) << shown;
        }
    }
}

TEST_F(SaverTest, ConfigModeOpensTheDialogAndDrawsNoFrames) {
    TSaverApplication app({"/c"});
    ASSERT_TRUE(app.InitMainWindow());
    EXPECT_TRUE(app.ConfigMode);
    ASSERT_TRUE(app.ConfigDialog());
    char caption[64];
    GetWindowText(app.ConfigDialog()->Handle(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Screen Saver Configure");
    // With the log emptied here, whatever it holds afterwards was sent by IdleStep.
    drive_->Log.clear();
    app.IdleStep();
    EXPECT_TRUE(drive_->Log.empty());
}

// The frames come at a steady pace: the emblem turns once a second, and a
// frame late by several periods is not made up with a burst.
TEST_F(SaverTest, FramesArePaced) {
    TSaverApplication app({});
    ASSERT_TRUE(app.InitMainWindow());
    TSaverWindow& window = *app.SaverWindow();
    // Counts the milliseconds in which the frame index changed, so one millisecond adds at most
    // one. The second IdleStep runs with the clock unmoved.
    auto frames = [&](int ms) {
        int drawn = 0;
        for (int t = 0; t < ms; ++t) {
            BYTE before = window.FrameIndex();
            app.IdleStep();
            app.IdleStep();
            drawn += window.FrameIndex() != before;
            h_.Advance(std::chrono::milliseconds(1));
        }
        return drawn;
    };
    EXPECT_EQ(frames(1000), TSaverApplication::PicturesPerSecond);
    EXPECT_LE(app.MillisecondsToNextFrame(), 1000u / TSaverApplication::PicturesPerSecond + 1);
    h_.Advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(frames(1), 1);
    // A count over one millisecond cannot exceed one, so this wait is what rules out a burst: the
    // next frame is due nearly a full period after the late one. The 2 allows for the millisecond
    // just advanced and for rounding.
    EXPECT_GE(app.MillisecondsToNextFrame(), 1000u / TSaverApplication::PicturesPerSecond - 2);
}

}  // namespace
