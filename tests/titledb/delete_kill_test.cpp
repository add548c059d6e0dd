// A delete cut short at any moment leaves the old file or the new one,
// never a mixture; the other programs keep working on whole files while it
// runs and turn to the new file when they next start an operation.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "tests/titledb/database_file_fixture.h"
#include "titledb/manager_database.h"

namespace {

using reference::Numbered;
using reference::Record;

int killAtStep = -1;
int stepsSeen = 0;

void KillAtStep(int) {
    if (stepsSeen++ == killAtStep) ::raise(SIGKILL);
}

class TitleDbDeleteKill : public DatabaseFile {
protected:
    // Deletes record `number` in a child process, which the hook kills at
    // its step `step` (never, when the delete has fewer steps). True when
    // the child was killed.
    bool DeleteKilledAt(std::uint16_t number, int step) {
        pid_t child = ::fork();
        if (child == 0) {
            killAtStep = step;
            TManagerDatabase manager;
            manager.Init();
            manager.Open(path_.c_str(), {.rewriteStep = KillAtStep});
            ::_exit(manager.DeleteRecord(number) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

// Killed at every step of its work (the copy created, each chunk, the sync,
// the rename), a delete leaves exactly the file before or the file after.
TEST_F(TitleDbDeleteKill, KilledAtEveryStepLeavesTheOldFileOrTheNewOne) {
    const std::vector<Record> records = ManyDiscs(1200);  // about 1.1 MB
    const std::string before = reference::Bytes(records);
    const std::string after = reference::Bytes(Without(records, 7));
    int killed = 0, sawNew = 0;
    for (int step = 0;; ++step) {
        Write(before);
        bool wasKilled = DeleteKilledAt(7, step);
        std::string now = Contents();
        ASSERT_TRUE(now == before || now == after) << "step " << step << ": a mixture of " << now.size() << " bytes";
        sawNew += now == after;
        if (!wasKilled) break;
        ++killed;
    }
    EXPECT_GE(killed, 5) << "the delete has a step for every chunk it copies";
    EXPECT_GE(sawNew, 2) << "killed after the rename, and not killed";

    // A later delete is not disturbed by the copy a killed one left behind.
    Write(before);
    ASSERT_TRUE(DeleteKilledAt(7, 2));
    TManagerDatabase manager;
    OpenInto(manager);
    ASSERT_TRUE(manager.DeleteRecord(7));
    EXPECT_EQ(Contents(), after);
}

// Real kills at moments nobody chose: a child deletes record 1 over and
// over, and is killed after a varying wait. The file is always the original
// without its first few records, whole.
TEST_F(TitleDbDeleteKill, RealKillsNeverLeaveAMixture) {
    const std::vector<Record> records = ManyDiscs(3000);  // about 2.8 MB
    const std::string original = reference::Bytes(records);
    const std::size_t recordSize = reference::Bytes(records[0]).size();
    for (int round = 0; round < 12; ++round) {
        Write(original);
        pid_t child = ::fork();
        if (child == 0) {
            TManagerDatabase manager;
            manager.Init();
            manager.Open(path_.c_str());
            while (manager.DeleteRecord(1)) {
            }
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + 1700 * round));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        std::string now = Contents();
        ASSERT_EQ(now.size() % recordSize, 0u) << "round " << round;
        std::size_t gone = records.size() - now.size() / recordSize;
        EXPECT_EQ(now, original.substr(gone * recordSize)) << "round " << round;
    }
}

// A pass that started before another program's delete reads the file as
// it was, to its end: no record twice, none out of line.
TEST_F(TitleDbDeleteKill, APassReadsOneWholeFileWhileAnotherDeletes) {
    const std::vector<Record> records = ManyDiscs(40);
    Write(records);
    TManagerDatabase reader, deleter;
    OpenInto(reader);
    OpenInto(deleter);
    reader.Rewind();
    std::set<std::uint32_t> seen;
    ASSERT_TRUE(reader.ReadNext());
    seen.insert(reader.Key().DiscLength);
    for (std::uint16_t i = 0; i < 5; ++i) ASSERT_TRUE(deleter.DeleteRecord(1));
    while (reader.ReadNext()) {
        EXPECT_TRUE(seen.insert(reader.Key().DiscLength).second);
        char title[41] = "";
        reader.GetSlot(0, title);
        EXPECT_EQ(title, "T" + std::to_string(reader.Key().DiscLength));
    }
    EXPECT_EQ(seen.size(), records.size());
    // A new pass reads the new file.
    reader.Rewind();
    ASSERT_TRUE(reader.ReadNext());
    EXPECT_EQ(reader.Key().DiscLength, records[5].discLength);
}

// The player keeps its file open across a delete in the manager; its next
// store lands in the file the manager left, not in the one it replaced.
TEST_F(TitleDbDeleteKill, AStoreAfterADeleteLandsInTheNewFile) {
    const std::vector<Record> records = ManyDiscs(3);
    Write(records);
    TTitleDatabase player;
    TManagerDatabase manager;
    OpenInto(player);
    OpenInto(manager);
    ASSERT_TRUE(player.Find({records[2].discLength, records[2].trackCount}));
    ASSERT_TRUE(manager.DeleteRecord(1));
    player.SetSlot(0, "Renamed");
    ASSERT_TRUE(player.Store());
    Record renamed = records[2];
    renamed.slots[0] = "Renamed";
    EXPECT_EQ(Contents(), reference::Bytes({records[1], renamed}));
}

}  // namespace
