// The program's start: the command line's choice and the paced frames.
#include "saver/saver_application.h"
#include "tests/saver/saver_fixture.h"

namespace {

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

TEST_F(SaverTest, ConfigModeOpensTheDialogAndDrawsNoFrames) {
    TSaverApplication app({"/c"});
    ASSERT_TRUE(app.InitMainWindow());
    EXPECT_TRUE(app.ConfigMode);
    ASSERT_TRUE(app.ConfigDialog());
    char caption[64];
    GetWindowText(app.ConfigDialog()->Handle(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Screen Saver Configure");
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
    EXPECT_EQ(frames(1000), TSaverApplication::FramesPerSecond);
    EXPECT_LE(app.MillisecondsToNextFrame(), 1000u / TSaverApplication::FramesPerSecond + 1);
    h_.Advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(frames(1), 1);
    EXPECT_GE(app.MillisecondsToNextFrame(), 1000u / TSaverApplication::FramesPerSecond - 2);
}

}  // namespace
