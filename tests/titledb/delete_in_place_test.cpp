// Where a new file cannot take the old one's place, a delete compacts the
// file in place: a file with a second name (a hard link), which a new file
// would leave holding the old records, and a folder the user may not write
// in holding a file the user may. Cut short, such a delete leaves the
// records in front of the deleted one whole.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/titledb/database_file_fixture.h"
#include "titledb/manager_database.h"

namespace {

using reference::Numbered;
using reference::Record;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct stat StatOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

int killAtStep = -1;
int stepsSeen = 0;

void KillAtStep(int) {
    if (stepsSeen++ == killAtStep) ::raise(SIGKILL);
}

// Runs body in a child process, as an ordinary user when the tests run as
// root (to whom every folder may be written): its exit status, or -1 when it
// did not end by itself.
int InChildAsUser(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TitleDbDeleteInPlace : public DatabaseFile {
protected:
    std::string Link() const { return (folder_ / "ALSO.RCD").string(); }
};

// Both names show the file without the disc, it is still the same file, and
// a player that had it open stores into it; no copy is left beside it.
TEST_F(TitleDbDeleteInPlace, AFileWithASecondNameKeepsItAndLosesTheDiscUnderBoth) {
    const std::vector<Record> records = ManyDiscs(1200);  // about 1.1 MB
    Write(records);
    ASSERT_EQ(::link(path_.c_str(), Link().c_str()), 0);
    const ino_t inode = StatOf(path_).st_ino;
    TTitleDatabase player;
    OpenInto(player);
    TManagerDatabase manager;
    OpenInto(manager);

    ASSERT_TRUE(manager.DeleteRecord(7));
    const std::string after = reference::Bytes(Without(records, 7));
    EXPECT_EQ(Contents(), after);
    EXPECT_EQ(ReadAll(Link()), after);
    EXPECT_EQ(StatOf(path_).st_ino, inode);
    EXPECT_EQ(StatOf(path_).st_nlink, 2u);
    EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));

    const Record added = Numbered(0x00900000, 4);
    ASSERT_FALSE(player.Find(KeyOf(added)));
    Fill(player, added);
    ASSERT_TRUE(player.Store());
    EXPECT_EQ(ReadAll(Link()), after + reference::Bytes(added));
    ASSERT_TRUE(player.Find(KeyOf(records[1199])));
    EXPECT_EQ(Slot(player, 0), records[1199].slots[0]);
}

// The user may write the file but not its folder: the delete cannot make
// its copy there, and compacts the file instead.
TEST_F(TitleDbDeleteInPlace, AFolderThatTakesNoNewFileStillLosesTheDisc) {
    const std::vector<Record> records = ManyDiscs(30);
    Write(records);
    ASSERT_EQ(::chmod(path_.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
    const std::string path = path_, folder = folder_.string();
    const int outcome = InChildAsUser([&] {
        if (::access(folder.c_str(), W_OK) == 0) return 77;  // the folder can be written after all
        TManagerDatabase manager;
        manager.Init();
        if (manager.Open(path.c_str()) != 0) return 2;
        return manager.DeleteRecord(2) ? 0 : 1;
    });
    ::chmod(folder_.c_str(), 0700);
    if (outcome == 77) GTEST_SKIP() << "no user here to whom the folder is closed";
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(Contents(), reference::Bytes(Without(records, 2)));
}

// Killed at any chunk it moves, a delete in place leaves the records in
// front of the deleted one whole, and the file its old length: the records
// moved so far appear twice, the one being moved is part its own and part
// another's, and where records differ in length the walk is out of step
// from there. Killed after the file is cut short, it is done.
TEST_F(TitleDbDeleteInPlace, KilledPartWayItLeavesTheRecordsInFrontWhole) {
    const std::vector<Record> records = ManyDiscs(1200);
    const std::string before = reference::Bytes(records);
    const std::string after = reference::Bytes(Without(records, 7));
    const std::size_t front = reference::Bytes(std::vector<Record>(records.begin(), records.begin() + 6)).size();
    int killed = 0;
    for (int step = 0;; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        Write(before);
        ::unlink(Link().c_str());
        ASSERT_EQ(::link(path_.c_str(), Link().c_str()), 0);
        pid_t child = ::fork();
        if (child == 0) {
            killAtStep = step;
            TManagerDatabase manager;
            manager.Init();
            manager.Open(path_.c_str(), {.rewriteStep = KillAtStep});
            ::_exit(manager.DeleteRecord(7) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = Contents();
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(now, after);
            break;
        }
        ++killed;
        if (now == after) continue;  // killed once the file was cut short
        EXPECT_EQ(now.size(), before.size());
        EXPECT_EQ(now.compare(0, front, before, 0, front), 0);
        TTitleDatabase player;
        OpenInto(player);
        for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(player.Find(KeyOf(records[i]))) << "record " << i + 1;
    }
    EXPECT_GE(killed, 5) << "a step for every chunk moved";
}

}  // namespace
