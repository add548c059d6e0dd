// The player and the manager share the file; each operation holds an
// advisory lock so that they interleave whole operations.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/titledb/database_file_fixture.h"
#include "titledb/manager_database.h"

namespace {

using reference::Numbered;
using reference::Record;

using TitleDbLock = DatabaseFile;

// While another program holds the lock and compacts the file, a store waits
// and then finds the record where the compaction moved it. Without the lock
// the store would land at the record's old offset, behind the new end.
TEST_F(TitleDbLock, StoreWaitsForACompactionInProgress) {
    const Record first = Numbered(0x00010000, 12);
    Record second = Numbered(0x00020000, 3);
    Write({first, second});
    TTitleDatabase player;
    OpenInto(player);
    ASSERT_TRUE(player.Find({second.discLength, second.trackCount}));
    player.SetSlot(0, "Renamed");

    int other = ::open(path_.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    std::thread store([&] { EXPECT_TRUE(player.Store()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The "manager" deletes record 1 while the store is pending.
    std::string rest = reference::Bytes(second);
    ASSERT_EQ(::pwrite(other, rest.data(), rest.size(), 0), static_cast<ssize_t>(rest.size()));
    ASSERT_EQ(::ftruncate(other, static_cast<off_t>(rest.size())), 0);
    ::flock(other, LOCK_UN);
    store.join();
    ::close(other);

    second.slots[0] = "Renamed";
    EXPECT_EQ(Contents(), reference::Bytes(second));
}

// A delete is one operation too: a reader that holds a shared lock keeps it
// from starting until the reader is done.
TEST_F(TitleDbLock, DeleteWaitsForAReader) {
    const std::vector<Record> records = {Numbered(1, 2), Numbered(2, 2)};
    Write(records);
    TManagerDatabase manager;
    OpenInto(manager);

    int reader = ::open(path_.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::flock(reader, LOCK_SH), 0);
    std::thread remove([&] { EXPECT_TRUE(manager.DeleteRecord(1)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Contents(), reference::Bytes(records)) << "the file is untouched while the reader holds its lock";
    ::flock(reader, LOCK_UN);
    remove.join();
    ::close(reader);
    EXPECT_EQ(Contents(), reference::Bytes(records[1]));
}

// A program that keeps the lock longer than anyone waits makes a store and
// a delete give up and say so; neither writes without the lock.
TEST_F(TitleDbLock, NoWriteWithoutTheLock) {
    const std::vector<Record> records = {Numbered(1, 2), Numbered(2, 2)};
    Write(records);
    TTitleDatabase player;
    TManagerDatabase manager;
    // They give up on the lock sooner than the programs would.
    const titledb::TRecordFileOptions waitLess{.lockWait = std::chrono::milliseconds(200)};
    OpenInto(player, waitLess);
    OpenInto(manager, waitLess);
    player.Find({3, 2});
    player.SetSlot(0, "Never written");

    int other = ::open(path_.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    EXPECT_FALSE(player.Store());
    EXPECT_EQ(manager.DeleteRecord(1, {records[0].discLength, records[0].trackCount}),
              TManagerDatabase::TDeleteOutcome::Failed);
    EXPECT_EQ(Contents(), reference::Bytes(records));
    ::flock(other, LOCK_UN);
    ::close(other);
    EXPECT_TRUE(player.Store()) << "once the lock is free again";
}

// A wait for a lock that another program keeps is told once it has lasted,
// and its end too; a lock had at once is not told.
TEST_F(TitleDbLock, ALongWaitIsToldAndItsEnd) {
    const std::vector<Record> records = {Numbered(1, 2)};
    Write(records);
    TTitleDatabase player;
    OpenInto(player);
    player.Find({3, 2});
    player.SetSlot(0, "Stored after the wait");
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> told;
    titledb::TRecordFile::SetLockWaitNotice([&](bool waiting) {
        std::lock_guard lock(mutex);
        told.push_back(waiting);
        changed.notify_all();
    });

    int other = ::open(path_.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    std::thread store([&] { EXPECT_TRUE(player.Store()); });
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(4), [&] { return !told.empty(); }));
        EXPECT_EQ(told, std::vector<bool>{true}) << "told while the other program holds the file";
    }
    ::flock(other, LOCK_UN);
    store.join();
    ::close(other);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));

    told.clear();
    player.SetSlot(0, "Stored at once");
    EXPECT_TRUE(player.Store());
    EXPECT_TRUE(told.empty());
    titledb::TRecordFile::SetLockWaitNotice({});
}

}  // namespace
