// SORVMNGR --export-cddb: the database as a folder of CDDB files, which the
// player's lookup then finds again.
#include <sys/stat.h>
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

    // The program itself, on the database and list of this folder, bounded
    // in time; its exit code, what it said in said.txt.
    int RunProgram() {
        const auto here = std::filesystem::current_path();
        const auto data = here / "xdg" / "sorvane";
        std::filesystem::create_directories(data);
        for (const char* name : {"SORVAN.RCD", "SORVAN.TOC"}) {
            std::filesystem::remove(data / name);
            std::filesystem::copy(name, data / name, std::filesystem::copy_options::copy_symlinks);
        }
        std::string command = "XDG_DATA_HOME='" + (here / "xdg").string() + "' timeout 60 '" SORVMNGR_PROGRAM
                              "' --export-cddb '" + target.string() + "' > said.txt 2>&1";
        return WEXITSTATUS(std::system(command.c_str()));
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
    EXPECT_NE(said.find("Exported 1 disc to "), std::string::npos) << said;
    EXPECT_NE(said.find("1 whose file another program wrote"), std::string::npos) << said;
    EXPECT_EQ(Read(target / "18029803"), theirs);

    Write({Disc(FerryKey, "Renamed", {"x", "y"}, "Harbour Lights")});
    EXPECT_EQ(Export(said), 0);
    EXPECT_EQ(cddb::FindInCollection(target, Ferry)->Title, "Renamed");
    EXPECT_NE(Read(target / "0b01ae02").find("\n# Revision: 1\n"), std::string::npos) << "a replacement is a new revision";
}

// The export folder shared with another user, who plants a link to one of
// our files and a FIFO among the names the export writes: the program
// neither writes through the link nor waits on the FIFO, and tells what it
// could not write. (timeout: a hang fails the test rather than the suite.)
TEST_F(CddbExportTest, APlantedLinkOrFifoInASharedFolderIsNeitherWrittenNorWaitedOn) {
    std::filesystem::create_directories(target);
    std::filesystem::permissions(target, std::filesystem::perms::all);
    std::ofstream("private.txt") << "mine alone";
    std::filesystem::permissions("private.txt", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto privateFile = std::filesystem::current_path() / "private.txt";
    auto run = [&] { return RunProgram(); };
    // Under the temporary names of old: they play no part.
    std::filesystem::create_symlink(privateFile, target / "18029803.tmp");
    ASSERT_EQ(::mkfifo((target / "0b01ae02.tmp").c_str(), 0666), 0);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(Read("said.txt").rfind("Exported 2 discs", 0), 0u) << Read("said.txt");
    EXPECT_EQ(Read(privateFile), "mine alone");
    EXPECT_EQ(cddb::FindInCollection(target, Quartet)->Title, "Moonshift");

    // Under the discs' own names: refused, and the exit code says so.
    std::filesystem::remove(target / "18029803");
    std::filesystem::remove(target / "0b01ae02");
    std::filesystem::create_symlink(privateFile, target / "18029803");
    ASSERT_EQ(::mkfifo((target / "0b01ae02").c_str(), 0666), 0);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(Read("said.txt").rfind("Exported 0 discs", 0), 0u) << Read("said.txt");
    EXPECT_NE(Read("said.txt").find("; 2 could not be written."), std::string::npos) << Read("said.txt");
    EXPECT_EQ(Read(privateFile), "mine alone");
    EXPECT_TRUE(std::filesystem::is_symlink(target / "18029803"));
    EXPECT_TRUE(std::filesystem::is_fifo(target / "0b01ae02"));
}

// A database name that leads to a device is said to be unusable, at once.
TEST_F(CddbExportTest, ADatabaseThatIsNoFileIsSaidSo) {
    std::filesystem::remove("SORVAN.RCD");
    std::filesystem::create_symlink("/dev/zero", "SORVAN.RCD");
    EXPECT_EQ(RunProgram(), 1);
    EXPECT_EQ(Read("said.txt"), "SORVMNGR: SORVAN.RCD is not a regular file\n");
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
