// The player and a local CDDB collection: the disc's table of contents read
// through the drive, and the editor of an unknown disc filled from the
// collection's file for it.
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "cddb/toc_file.h"
#include "cddb/xmcd.h"
#include "player/names/cddb_names.h"
#include "player/core/player_ids.h"
#include "tests/player/player_fixture.h"

using namespace player;

namespace {

constexpr int IdTrackName = 102, IdNext = 119, IdArtist = 300, IdTitle = 400;

// Track 1 starts at the start of the program area, which CDDB counts as 150
// frames in; track 2 starts 4:10 and 5 frames (18755 frames) later, and the
// lead-out 3:00 after that: 150 + 18755 + 13500.
const cddb::TToc FerryToc{{150, 18905}, 32405};

class CddbNamesTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        collection_ = Data() / "my cddb";
        std::filesystem::create_directories(collection_ / "folk");
        std::ofstream(Home() / "SORVAN.INI") << "[CDDB]\nFolder=" << collection_.string() << "\n";
    }
    void PutXmcd(const cddb::TToc& toc, const std::string& bytes) {
        std::ofstream(collection_ / "folk" / cddb::DiscIdText(cddb::DiscId(toc)), std::ios::binary) << bytes;
    }
    std::uintmax_t RcdSize() const {
        std::error_code error;
        auto size = std::filesystem::file_size(Data() / "SORVAN.RCD", error);
        return error ? 0 : size;
    }
    void PressEditor(int id) {
        SendMessage(Editor(), WM_COMMAND, static_cast<WPARAM>(id), 0);
        h_.Pump();
    }

    std::filesystem::path collection_;
};

}  // namespace

TEST_F(CddbNamesTest, TheTableOfContentsComesThroughTheDriveAndIsKept) {
    InsertDisc(Disc({"04:10:05", "03:00"}));
    Start();
    Wait(400);
    Press(IdPlay);
    Wait(1000);  // the refresh of a mode change reads nothing again
    EXPECT_EQ(cddb::ReadTocFile(Data() / cddb::TocFileName), std::vector<cddb::TToc>{FerryToc});
    DWORD position = player_->Core().CdAudio().Status(MCI_STATUS_POSITION);
    EXPECT_EQ(MCI_TMSF_TRACK(position), 1) << "the player's instance is back in TMSF";
    EXPECT_EQ(MCI_TMSF_SECOND(position), 1);
}

TEST_F(CddbNamesTest, AnUnknownDiscStartsWithTheNamesOfItsFile) {
    // UTF-8, a continuation line, a name longer than a field and a line
    // break within a name.
    PutXmcd(FerryToc,
            "# xmcd\n# Track frame offsets:\n#\t150\n#\t18905\n# Disc length: 432 seconds\n"
            "DTITLE=Harbour Lights / Night F\nDTITLE=erry \xe2\x82\xac\n"
            "TTITLE0=Departure\\nat dawn\n"
            "TTITLE1=Open Water and a name much longer than forty characters\n");
    InsertDisc(Disc({"04:10:05", "03:00"}));
    Start();
    Wait(400);
    ASSERT_TRUE(IsWindowVisible(Editor()));
    EXPECT_EQ(Text(Editor(), IdArtist), "Harbour Lights");
    EXPECT_EQ(Text(Editor(), IdTitle), "Night Ferry \x80");
    EXPECT_EQ(Text(Editor(), IdTrackName), "Departure at dawn");
    EXPECT_EQ(RcdSize(), 0u) << "offered names are not stored before the user moves on";

    ShowWindow(Editor(), SW_HIDE);
    h_.Pump();
    EXPECT_EQ(RcdSize(), 0u) << "nor when the editor is closed without moving on";
    Press(IdEditInfo);
    EXPECT_EQ(Text(Editor(), IdTitle), "Night Ferry \x80") << "offered again";

    PressEditor(IdNext);  // takes them all
    EXPECT_EQ(Text(Editor(), IdTrackName), "Open Water and a name much longer than f");
    char text[41] = "";
    player_->InfoEditor()->GetTitle(text);
    EXPECT_STREQ(text, "Night Ferry \x80");
    player_->InfoEditor()->GetArtist(text);
    EXPECT_STREQ(text, "Harbour Lights");
    player_->InfoEditor()->GetTrackName(2, text);
    EXPECT_STREQ(text, "Open Water and a name much longer than f");
    EXPECT_EQ(RcdSize(), 5u + 41u * 4u);
}

TEST_F(CddbNamesTest, AFileForAnotherDiscWithTheSameIdIsNotOffered) {
    // Same seconds, so the same id, but track 2 starts 5 frames earlier.
    PutXmcd(FerryToc, cddb::WriteXmcd({{150, 18900}, 32405}, {"Wrong", "Disc", {"x", "y"}}));
    InsertDisc(Disc({"04:10:05", "03:00"}));
    Start();
    Wait(400);
    ASSERT_TRUE(IsWindowVisible(Editor()));
    for (int id : {IdTrackName, IdArtist, IdTitle}) EXPECT_EQ(Text(Editor(), id), "") << id;
}

// A file for this disc that names nothing (no names, blank ones, names on
// lines too long to read, another kind of file) is no match: the names the
// disc carries itself are offered instead of empty fields.
TEST_F(CddbNamesTest, AFileThatGivesNoNamesLeavesTheDiscsOwnNames) {
    const std::string offsets = "# xmcd\n# Track frame offsets:\n#\t150\n#\t18905\n# Disc length: 432 seconds\n";
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"no names", ""},
        {"blank names", "DTITLE= \t \nTTITLE0=\nTTITLE1=   \n"},
        {"names on overlong lines", "DTITLE=" + std::string(5000, 'x') + " / y\nTTITLE0=" + std::string(5000, 'z') + "\n"},
        {"binary junk", std::string("\0\x01\x02\x7f", 4) + "\n"},
    };
    for (const auto& c : cases) {
        PutXmcd(FerryToc, offsets + c.body);
        auto disc = Disc({"04:10:05", "03:00"});
        cdaudio::CdText text;
        text.disc = {"Night Ferry", "Harbour Lights", ""};
        text.tracks = {{"Departure", "", ""}, {"Open Water", "", ""}};
        disc.text = text;
        InsertDisc(disc);
        Start();
        Wait(400);
        ASSERT_TRUE(IsWindowVisible(Editor())) << c.what;
        EXPECT_EQ(Text(Editor(), IdArtist), "Harbour Lights") << c.what;
        EXPECT_EQ(Text(Editor(), IdTitle), "Night Ferry") << c.what;
        EXPECT_EQ(Text(Editor(), IdTrackName), "Departure") << c.what;
        player_.reset();
        cdaudio::UninstallDrive();
    }
}

// "~/" in the chosen folder is the same home folder the platform uses: with
// HOME unset, the user database's, never a folder relative to wherever the
// program runs.
TEST_F(CddbNamesTest, TheHomeFolderOfTheChosenFolderComesFromTheUserDatabaseWithoutHome) {
    std::ofstream(Home() / "SORVAN.INI") << "[CDDB]\nFolder=~/x\n";
    const char* saved = std::getenv("HOME");
    std::string home = saved ? saved : "";
    ::unsetenv("HOME");
    auto folder = CddbFolder();
    if (saved) ::setenv("HOME", home.c_str(), 1);
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, std::filesystem::path(user->pw_dir) / "x");
    EXPECT_EQ(platform::HomeDirectory(), saved ? std::filesystem::path(home) : std::filesystem::path(user->pw_dir));
}
