// A damaged record costs no record: the walk stops there, but a store adds
// its record behind everything the file holds, and says where the damage is.
// A torn tail at the very end is still mended in place. A file the user may
// only read still shows its records.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/titledb/database_file_fixture.h"
#include "titledb/manager_database.h"

namespace {

using reference::Numbered;
using reference::Record;

TDiscKey KeyOf(const Record& record) { return {record.discLength, record.trackCount}; }

void Fill(TTitleDatabase& db, const Record& record) {
    for (unsigned i = 0; i < record.slots.size(); ++i) db.SetSlot(i, record.slots[i].c_str());
}

std::vector<Record> SixDiscs() {
    std::vector<Record> records;
    for (std::uint32_t i = 1; i <= 6; ++i) records.push_back(Numbered(0x00000100 * i + 0x00010000, 12));
    return records;
}

using TitleDbDamage = DatabaseFile;

// One byte flipped in record 2 of six. Whatever the byte becomes, every byte
// of the six records stays, the new record goes behind them, and the store
// says where the walk stopped.
TEST_F(TitleDbDamage, AFlippedByteCostsNoRecord) {
    const std::vector<Record> six = SixDiscs();
    const std::size_t record2 = reference::Bytes(six[0]).size();
    const struct {
        const char* name;
        std::size_t at;  // offset within record 2
        char value;
        std::size_t damagedAt;  // where the walk stops, from the file's start
    } cases[] = {
        {"track count 12 -> 140", 4, char(140), record2},
        {"track count 12 -> 76 (still a plausible disc)", 4, char(76), record2},
        {"track count 12 -> 255", 4, char(255), record2},
        // 12 -> 13 keeps the walk going, misaligned, until a text byte read
        // as a key claims more than the file holds.
    };
    const Record added = Numbered(0x00203000, 9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = reference::Bytes(six);
        damaged[record2 + c.at] = c.value;
        Write(damaged);
        TTitleDatabase db;
        OpenInto(db);
        ASSERT_FALSE(db.Find(KeyOf(added)));
        Fill(db, added);
        ASSERT_TRUE(db.Store());
        EXPECT_EQ(Contents(), damaged + reference::Bytes(added));
        ASSERT_TRUE(db.DamagedAt());
        EXPECT_EQ(*db.DamagedAt(), c.damagedAt);
        // The records in front of the damage are still found.
        EXPECT_TRUE(db.Find(KeyOf(six[0])));
        EXPECT_EQ(Slot(db, 13), "A" + std::to_string(six[0].discLength));
    }
}

// A misaligned walk (a track count damaged into a smaller or slightly larger
// one) may end anywhere; whatever it meets, no byte of the file is lost.
TEST_F(TitleDbDamage, EveryValueOfTheTrackCountKeepsEveryByte) {
    const std::string original = reference::Bytes(SixDiscs());
    const std::size_t record2 = reference::Bytes(SixDiscs()[0]).size();
    const Record added = Numbered(0x00203000, 9);
    int reported = 0;
    for (int value = 0; value < 256; ++value) {
        if (value == 12) continue;
        std::string damaged = original;
        damaged[record2 + 4] = static_cast<char>(value);
        Write(damaged);
        TTitleDatabase db;
        OpenInto(db);
        db.Find(KeyOf(added));
        Fill(db, added);
        ASSERT_TRUE(db.Store());
        std::string after = Contents();
        EXPECT_TRUE(after.size() >= damaged.size() && after.compare(0, damaged.size(), damaged) == 0)
            << "track count " << value << ": " << after.size() << " bytes after the store";
        reported += db.DamagedAt().has_value();
    }
    EXPECT_GT(reported, 0);
}

// A record cut short at the end by a write that did not finish is not
// damage: the next store replaces it and nothing is said.
TEST_F(TitleDbDamage, ATornTailIsMendedSilently) {
    const std::vector<Record> six = SixDiscs();
    const std::string whole = reference::Bytes(six);
    const Record added = Numbered(0x00203000, 9);
    for (std::size_t cut : {std::size_t{3}, std::size_t{5}, std::size_t{100}, std::size_t{578}}) {
        SCOPED_TRACE(cut);
        Write(whole + reference::Bytes(Numbered(0x00070000, 12)).substr(0, cut));
        TTitleDatabase db;
        OpenInto(db);
        ASSERT_FALSE(db.Find(KeyOf(added)));
        Fill(db, added);
        ASSERT_TRUE(db.Store());
        EXPECT_EQ(Contents(), whole + reference::Bytes(added));
        EXPECT_FALSE(db.DamagedAt());
    }
}

// The manager's pass ends at the damage and tells where.
TEST_F(TitleDbDamage, TheManagersPassReportsTheDamage) {
    std::string damaged = reference::Bytes(SixDiscs());
    const std::size_t record2 = reference::Bytes(SixDiscs()[0]).size();
    damaged[record2 + 4] = char(200);
    Write(damaged);
    for (bool inPlace : {false, true}) {
        TManagerDatabase manager;
        OpenInto(manager);
        manager.Rewind();
        if (inPlace) {
            int seen = 0;
            manager.ReadEachInPlace([&](const titledb::TRecordView&) { ++seen; });
            EXPECT_EQ(seen, 1);
        } else {
            EXPECT_TRUE(manager.ReadNext());
            EXPECT_FALSE(manager.ReadNext());
        }
        ASSERT_TRUE(manager.DamagedAt()) << inPlace;
        EXPECT_EQ(*manager.DamagedAt(), record2) << inPlace;
    }
}

// Runs body in a child process, as an ordinary user when the tests run as
// root (to whom no file is read-only). True when body returned true.
bool InChildAsUser(const std::function<bool()>& body) {
    pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using TitleDbReadOnly = DatabaseFile;

TEST_F(TitleDbReadOnly, ARecordIsStillFoundAndOnlyStoringFails) {
    const std::vector<Record> records = SixDiscs();
    Write(records);
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    const std::string path = path_;
    const Record wanted = records[3];
    EXPECT_TRUE(InChildAsUser([&] {
        TTitleDatabase db;
        db.Init();
        if (db.Open(path.c_str()) != 0 || !db.Find(KeyOf(wanted))) return false;
        char artist[41] = "";
        db.GetSlot(13, artist);
        db.SetSlot(0, "Renamed");
        return artist == "A" + std::to_string(wanted.discLength) && !db.Store();
    }));
    EXPECT_EQ(Contents(), reference::Bytes(records));
}

}  // namespace
