// A device, a FIFO or a planted link under a name the manager reads or
// writes: it neither hangs, spins nor writes through. An alarm turns a hang
// into a failure.
#include <sys/stat.h>
#include <unistd.h>

#include "manager/list_export.h"
#include "tests/manager/manager_fixture.h"

using namespace manager;

namespace {

class ManagerSpecialFilesTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        ::alarm(120);
    }
    void TearDown() override {
        ::alarm(0);
        ManagerTest::TearDown();
    }
};

// The database unusable is the same to the user as no database: an empty
// list, and a window that answers.
TEST_F(ManagerSpecialFilesTest, ADatabaseThatIsADeviceOrAFifoShowsAnEmptyList) {
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
        std::filesystem::remove(Database());
        if (fifo) ASSERT_EQ(::mkfifo(Database().c_str(), 0600), 0);
        else std::filesystem::create_symlink("/dev/zero", Database());
        Start();
        EXPECT_EQ(Lines(IdArtists), std::vector<std::string>{});
        EXPECT_EQ(Lines(IdTitles), std::vector<std::string>{});
        manager_.reset();
    }
}

TEST_F(ManagerSpecialFilesTest, TheListFileIsNeverWrittenThroughALinkOrIntoAFifo) {
    Write({Disc(7 | 10 << 8, "Night Ferry", {"Departure", "Open Water"}, "Harbour Lights")});
    TManagerDatabase database;
    database.Init();
    database.Open("SORVAN.RCD");
    std::ofstream("victim") << "private";
    std::filesystem::create_symlink(std::filesystem::current_path() / "victim", "link.txt");
    ASSERT_EQ(::mkfifo("fifo.txt", 0600), 0);
    std::string summary;
    for (const char* name : {"link.txt", "fifo.txt"}) {
        EXPECT_FALSE(WriteListFile(database, {"Harbour Lights"}, name, name, summary)) << name;
    }
    EXPECT_EQ(Read("victim"), "private");
    EXPECT_TRUE(std::filesystem::is_fifo("fifo.txt"));
    EXPECT_TRUE(WriteListFile(database, {"Harbour Lights"}, "list.txt", "list.txt", summary));
    EXPECT_NE(Read("list.txt").find("Night Ferry"), std::string::npos) << Read("list.txt");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 5) << "no temporary file left";
}

}  // namespace
