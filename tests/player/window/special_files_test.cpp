// A FIFO or a device under one of the names the player opens in its data
// folder: the player goes on without that file instead of freezing in
// open() or reading without end. An alarm turns a freeze into a failure.
#include <sys/stat.h>
#include <unistd.h>

#include "cddb/toc_file.h"
#include "platform/files.h"
#include "player/window/about_dialog.h"
#include "player/core/player_ids.h"
#include "tests/player/player_fixture.h"

using namespace player;

namespace {

class SpecialFilesTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ::alarm(120);
    }
    void TearDown() override {
        ::alarm(0);
        PlayerTest::TearDown();
    }
    // The player noticed the disc and plays it.
    void ExpectPlaying() {
        Press(IdPlay);
        Wait(2200);
        EXPECT_EQ(drive_->Mode(), MCI_MODE_PLAY);
        EXPECT_EQ(Caption(), "Sorvane (track 01)");
    }
};

TEST_F(SpecialFilesTest, ATocListThatIsAFifoIsLeftAloneAtTheDiscsArrival) {
    ASSERT_EQ(::mkfifo((Data() / cddb::TocFileName).c_str(), 0600), 0);
    InsertDisc(Disc({"04:10:05", "03:00"}));
    Start();
    Wait(400);
    ExpectPlaying();
    EXPECT_TRUE(std::filesystem::is_fifo(Data() / cddb::TocFileName));
}

TEST_F(SpecialFilesTest, ADatabaseThatLeadsToADeviceLeavesThePlayerWithoutNames) {
    std::filesystem::create_symlink("/dev/zero", Data() / "SORVAN.RCD");
    InsertDisc(Disc({"04:10:05", "03:00"}));
    Start();
    Wait(400);
    ShowWindow(Editor(), SW_HIDE);
    ExpectPlaying();
    EXPECT_TRUE(std::filesystem::is_symlink(Data() / "SORVAN.RCD"));
}

TEST_F(SpecialFilesTest, TheAboutBoxOpensWithoutAPictureThatIsAFifo) {
    for (int k = 1; k < 8; ++k) {
        std::string name = "m" + std::to_string(k) + ".bmp";
        std::filesystem::copy_file(platform::BundledDataDirectory() / name, Data() / name);
    }
    ASSERT_EQ(::mkfifo((Data() / "m0.bmp").c_str(), 0600), 0);
    InsertDisc(Tracks(2));
    Start();
    TAboutDialog about(player_.get());
    bool opened = false;
    h_.OnModal([&](HWND box) {
        opened = true;
        EXPECT_EQ(Text(box), "About Sorvane");
        // The FIFO is passed over like a missing file: the shipped frame shows.
        for (int k = 0; k < 8; ++k) EXPECT_NE(about.Frames[k], 0u) << k;
        about.EndDialog(IDOK);
    });
    about.Execute();
    EXPECT_TRUE(opened);
}

}  // namespace
