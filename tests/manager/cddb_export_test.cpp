// SORVMNGR --export-cddb: the database as a folder of CDDB files, which the
// player's lookup then finds again.
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "cddb/collection.h"
#include "cddb/toc_file.h"
#include "manager/cddb_export.h"
#include "tests/manager/manager_fixture.h"

namespace {

// Keys as the drive reports them: the length from track 1 to the lead-out in
// MSF (byte 0 minutes, byte 1 seconds, byte 2 frames).
const cddb::TToc Ferry{{150, 18900}, 32400};          // 32250 frames: 7:10:00
const cddb::TToc Quartet{{150, 18000, 35000}, 50000};  // 49850 frames: 11:04:50
constexpr std::uint32_t FerryKey = 7 | 10 << 8;
constexpr std::uint32_t QuartetKey = 11 | 4 << 8 | 50 << 16;

class CddbExportTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        Write({Disc(FerryKey, "Night Ferry \x80", {"Departure", "Open Water"}, "Harbour Lights"),
               Disc(5 | 30 << 8, "Unseen", {"a", "b", "c"}, "Nobody"),
               Disc(QuartetKey, "Moonshift", {"One", "Two", "Three"}, "Halfmoon Quartet")});
        for (const cddb::TToc& toc : {Ferry, Quartet, cddb::TToc{{150, 900}, 2000}})
            ASSERT_TRUE(cddb::RecordToc(cddb::TocFileName, toc));
        target = std::filesystem::current_path() / "out" / "cddb";
    }
    int Export(std::string& out) {
        std::ostringstream stdout_, stderr_;
        int code = RunCddbExport(target, stdout_, stderr_);
        out = stdout_.str() + stderr_.str();
        return code;
    }

    std::filesystem::path target;
};

}  // namespace

TEST_F(CddbExportTest, ExportedNamesAreFoundByTheLookup) {
    std::string said;
    EXPECT_EQ(Export(said), 0);
    EXPECT_EQ(said, "Exported 2 discs to " + target.string() +
                        "; skipped 1 whose table of contents is not on record (insert them in the player once more), "
                        "0 whose file another program wrote.\n");
    auto ferry = cddb::FindInCollection(target, Ferry);
    ASSERT_TRUE(ferry);
    EXPECT_EQ(ferry->Artist, "Harbour Lights");
    EXPECT_EQ(ferry->Title, "Night Ferry \x80");
    EXPECT_EQ(ferry->Tracks, (std::vector<std::string>{"Departure", "Open Water"}));
    EXPECT_NE(Read(target / "0b01ae02").find("DTITLE=Harbour Lights / Night Ferry \xe2\x82\xac\n"), std::string::npos);
    EXPECT_EQ(cddb::FindInCollection(target, Quartet)->Title, "Moonshift");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target), {}), 2) << "flat, one file a disc";
}

TEST_F(CddbExportTest, OurFilesAreReplacedAndOthersKept) {
    std::string theirs = "# xmcd\n# Track frame offsets:\n# 150\n# 18000\n# 35000\nDTITLE=Their / Names\n";
    std::filesystem::create_directories(target);
    std::ofstream(target / "18029803") << theirs;
    std::string said;
    EXPECT_EQ(Export(said), 0);
    EXPECT_NE(said.find("Exported 1 discs"), std::string::npos) << said;
    EXPECT_NE(said.find("1 whose file another program wrote"), std::string::npos) << said;
    EXPECT_EQ(Read(target / "18029803"), theirs);

    Write({Disc(FerryKey, "Renamed", {"x", "y"}, "Harbour Lights")});
    EXPECT_EQ(Export(said), 0);
    EXPECT_EQ(cddb::FindInCollection(target, Ferry)->Title, "Renamed");
}

TEST_F(CddbExportTest, TheProgramTakesTheOptionWithoutAWindow) {
    // The program exports the database of the data folder, the one its
    // window shows, whatever folder it is started in.
    const auto here = std::filesystem::current_path();
    std::filesystem::create_directories(here / "xdg" / "sorvane");
    for (const char* name : {"SORVAN.RCD", "SORVAN.TOC"}) std::filesystem::copy_file(name, here / "xdg" / "sorvane" / name);
    std::string program = "XDG_DATA_HOME='" + (here / "xdg").string() + "' '" SORVMNGR_PROGRAM "'";
    std::string command = program + " --export-cddb '" + target.string() + "' > said.txt 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
    EXPECT_EQ(Read("said.txt").rfind("Exported 2 discs", 0), 0u) << Read("said.txt");
    EXPECT_EQ(WEXITSTATUS(std::system((program + " --export-cddb > said.txt 2>&1").c_str())), 2);
    std::ofstream("blocker") << "a file, not a folder";
    command = program + " --export-cddb blocker/cddb > said.txt 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    EXPECT_EQ(Read("said.txt"), "SORVMNGR: cannot make the folder " + (here / "blocker" / "cddb").string() + "\n");
}
