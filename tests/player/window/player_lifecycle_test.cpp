#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/mci.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "player/core/player_ids.h"
#include "tests/player/player_fixture.h"

using namespace player;

namespace {

TEST_F(PlayerTest, StartsWithoutADisc) {
    auto disc = Tracks(2);
    disc.disc = cdaudio::SimDisc::DiscState::None;
    InsertDisc(disc);
    Start();
    Wait(1000);
    EXPECT_EQ(Caption(), "Sorvane") << "the first mode seen equals the start value";
    EXPECT_EQ(Text(IdPositionTime), "00:00");
    EXPECT_EQ(Text(IdPositionTrack), "00");
    for (int id : {IdDiscLength, IdTrackCount, IdTrackLength, IdSelectedTrack, IdStatusLine1, IdStatusLine2})
        EXPECT_EQ(Text(id), "") << id;
    EXPECT_TRUE(h_.MessageBoxes().empty());
}

TEST_F(PlayerTest, NoSettingsGiveDefaultsAndExitWritesAllFourKeys) {
    std::filesystem::remove(Home() / "SORVAN.INI");  // not even the fixture's answer about names
    InsertDisc(Tracks(3));
    TPlayerDialog& player = Start();
    RECT rect;
    GetWindowRect(player.Handle(), &rect);
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 100);
    EXPECT_EQ(Text(IdIntroLength), "05");
    EXPECT_FALSE(std::filesystem::exists(Home() / "SORVAN.INI"));
    Press(IdExit);
    EXPECT_FALSE(IsWindow(player.Handle()));
    std::ifstream in(Home() / "SORVAN.INI");
    std::stringstream text;
    text << in.rdbuf();
    // The main window's four keys, then the volume panel's three as it goes.
    EXPECT_EQ(text.str(),
              "[Sorvane]\r\nIntro length=5\r\nShow volumedialog=0\r\nXPosition=30\r\nYPosition=100\r\n"
              "Lock L/R vol=1\r\nXPosVolume=528\r\nYPosVolume=100\r\n");
}

TEST_F(PlayerTest, SettingsAreReadBack) {
    WritePrivateProfileString("Sorvane", "XPosition", "200", "SORVAN.INI");
    WritePrivateProfileString("Sorvane", "YPosition", "150", "SORVAN.INI");
    WritePrivateProfileString("Sorvane", "Intro length", "12", "SORVAN.INI");
    InsertDisc(Tracks(3));
    TPlayerDialog& player = Start();
    RECT rect;
    GetWindowRect(player.Handle(), &rect);
    EXPECT_EQ(rect.left, 200);
    EXPECT_EQ(rect.top, 150);
    EXPECT_EQ(Text(IdIntroLength), "12");
}

TEST_F(PlayerTest, StartUpFailuresAreToldAndThePlayerGoesOn) {
    HideShippedFiles();
    cdaudio::UninstallDrive();  // no CD device at all
    Start();
    ASSERT_EQ(h_.MessageBoxes().size(), 2u);
    std::string shipped = std::getenv("SORVANE_DATA_DIR");
    EXPECT_EQ(h_.MessageBoxes()[0].text, "Can't find SORVAND.FON\r\nLooked for it in " + shipped +
                                             ".\r\nReinstall the packages sorvane-data and fonts-sorvane, or set SORVANE_DATA_DIR to the "
                                             "folder that holds SORVAND.FON.");
    EXPECT_EQ(h_.MessageBoxes()[0].owner, 0u);
    EXPECT_EQ(h_.MessageBoxes()[1].text, "Error accessing CD drive!\r\nAnother application may\r\nbe using the CD drive");
    EXPECT_EQ(h_.MessageBoxes()[1].owner, player_->Handle());
    for (const auto& box : h_.MessageBoxes()) {
        EXPECT_EQ(box.caption, "Sorvane");
        EXPECT_EQ(box.type, MB_OK | MB_ICONSTOP);
    }
    Wait(1000);
    Press(IdPlay);  // commands fail quietly or with their own message
    EXPECT_EQ(h_.MessageBoxes().back().text, "Can't start playing");
}

// A device whose open fails with a reason of its own.
class RefusingDevice : public platform::MciBackend {
public:
    explicit RefusingDevice(std::string reason) : reason_(std::move(reason)) {}
    DWORD SendCommand(UINT, UINT message, DWORD, void*) override {
        return message == MCI_OPEN ? MCIERR_CANNOT_LOAD_DRIVER : MCIERR_INVALID_DEVICE_ID;
    }
    std::string OpenProblem() override { return reason_; }

private:
    std::string reason_;
};

// A disc image that cannot be read is no other program's fault: the message
// names the image, what is wrong and the setting; a drive keeps the usual
// text, with the device's reason below it.
TEST_F(PlayerTest, AnUnreadableDiscImageIsToldAsSuchAndABusyDriveAsBefore) {
    const std::string settings = (Home() / "platform.ini").string();
    const std::string busy = "Error accessing CD drive!\r\nAnother application may\r\nbe using the CD drive";
    struct Case {
        std::string reason, text;
    } cases[] = {
        {"disc image \"/discs/gone.cue\" not found",
         "Can't read the disc image\r\n/discs/gone.cue\r\nnot found\r\nChange \"Image=\" (section [CD]) in\r\n" + settings},
        {"disc image \"/discs/a.cue\", line 3: \"a.flac\" is not a FLAC file",
         "Can't read the disc image\r\n/discs/a.cue\r\nline 3: \"a.flac\" is not a FLAC file\r\nChange \"Image=\" (section [CD]) in\r\n" +
             settings},
        {"CD-ROM drive \"/dev/sr0\" is in use", busy + "\r\nCD-ROM drive \"/dev/sr0\" is in use"},
        {"", busy},
    };
    for (const Case& c : cases) {
        platform::SetMciBackend(std::make_shared<RefusingDevice>(c.reason));
        h_.ClearMessageBoxes();
        Start();
        ASSERT_FALSE(h_.MessageBoxes().empty()) << c.reason;
        EXPECT_EQ(h_.MessageBoxes().back().text, c.text);
        EXPECT_EQ(h_.MessageBoxes().back().type, MB_OK | MB_ICONSTOP);
        player_.reset();
    }
}

// A font file that is there but cannot be read, or a link to one that is
// gone, is told as such, with its path.
TEST_F(PlayerTest, AFontFileThatCannotBeReadIsNamed) {
    HideShippedFiles();
    std::string font = std::string(std::getenv("SORVANE_DATA_DIR")) + "/SORVAND.FON";
    const std::string fix = "\r\nReinstall the packages sorvane-data and fonts-sorvane, or set SORVANE_DATA_DIR to the "
                            "folder that holds SORVAND.FON.";
    std::ofstream(font) << "not a font";
    InsertDisc(Tracks(2));
    Start();
    ASSERT_FALSE(h_.MessageBoxes().empty());
    EXPECT_EQ(h_.MessageBoxes()[0].text, "Can't find SORVAND.FON\r\n" + font + " is there but is not a font that can be read." + fix);
    player_.reset();

    std::filesystem::remove(font);
    std::filesystem::create_symlink("/nowhere/SORVAND.ttf", font);
    h_.ClearMessageBoxes();
    Start();
    ASSERT_FALSE(h_.MessageBoxes().empty());
    EXPECT_EQ(h_.MessageBoxes()[0].text, "Can't find SORVAND.FON\r\n" + font + " leads to /nowhere/SORVAND.ttf, which is missing." + fix);
}

TEST_F(PlayerTest, EjectIsGreyedWhenTheDriveCannotEject) {
    auto disc = Tracks(2);
    disc.canEject = false;
    InsertDisc(disc);
    Start();
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(player_->Handle(), IdEject)));
}

TEST_F(PlayerTest, HelpOpensTheGuideAndExitLetsItGo) {
    InsertDisc(Tracks(2));
    Start();
    Press(IdHelp);
    Press(IdExit);
    ASSERT_EQ(h_.HelpCalls().size(), 2u);
    EXPECT_EQ(h_.HelpCalls()[0].file, "SORVAN.HLP");
    EXPECT_EQ(h_.HelpCalls()[0].command, 3u);  // the index
    EXPECT_EQ(h_.HelpCalls()[1].command, 2u);  // no longer needed
}

}  // namespace
