// A damaged record costs no record: the walk stops there, but a store adds
// its record behind everything the file holds, and says where the damage is.
// A walk that does not end exactly at the file's end has met damage, a
// record cut short at the very end included. A file the user may only read
// still shows its records.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "tests/titledb/database_file_fixture.h"
#include "titledb/manager_database.h"

namespace {

using reference::Numbered;
using reference::Record;

std::vector<Record> SixDiscs() {
    std::vector<Record> records;
    for (std::uint32_t i = 1; i <= 6; ++i) records.push_back(Numbered(0x00000100 * i + 0x00010000, 12));
    return records;
}

// Stores `added`, a disc the file does not hold, into a file of `bytes`, as
// the player does: whether the search found it, whether the store
// succeeded, and where the store said the damage lies.
struct TStoreOutcome {
    bool found = false;
    bool stored = false;
    std::optional<std::uint64_t> damagedAt;
};

class TitleDbDamage : public DatabaseFile {
protected:
    TStoreOutcome StoreInto(const std::string& bytes, const Record& added) const {
        Write(bytes);
        TTitleDatabase db;
        OpenInto(db);
        TStoreOutcome outcome;
        outcome.found = db.Find(KeyOf(added));
        Fill(db, added);
        outcome.stored = db.Store();
        outcome.damagedAt = db.DamagedAt();
        return outcome;
    }
};

// One byte flipped in the track count of a record. Whatever the byte
// becomes, every byte of the six records stays, the new record goes behind
// them, and the store says where the walk stopped.
TEST_F(TitleDbDamage, AFlippedByteCostsNoRecord) {
    const std::vector<Record> six = SixDiscs();
    const std::size_t record = reference::Bytes(six[0]).size();
    const struct {
        const char* name;
        std::size_t at;  // offset of the damaged byte, from the file's start
        char value;
        std::size_t damagedAt;  // where the walk stops
    } cases[] = {
        {"record 2: track count 12 -> 140", record + 4, char(140), record},
        {"record 2: track count 12 -> 76 (still a plausible disc)", record + 4, char(76), record},
        {"record 2: track count 12 -> 255", record + 4, char(255), record},
        // One track more makes the last record look cut short by the end.
        {"last record: track count 12 -> 13", 5 * record + 4, char(13), 5 * record},
        {"last record: track count 12 -> 200", 5 * record + 4, char(200), 5 * record},
        // 12 -> 13 in record 2 keeps the walk going, misaligned, until a text
        // byte read as a key claims more than the file holds.
    };
    const Record added = Numbered(0x00203000, 9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = reference::Bytes(six);
        damaged[c.at] = c.value;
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
// one) may end anywhere; whatever it meets, in the middle of the file or in
// its last record, no byte of the file is lost.
TEST_F(TitleDbDamage, EveryValueOfTheTrackCountKeepsEveryByte) {
    const std::string original = reference::Bytes(SixDiscs());
    const std::size_t record = reference::Bytes(SixDiscs()[0]).size();
    const Record added = Numbered(0x00203000, 9);
    for (std::size_t damagedRecord : {std::size_t{1}, std::size_t{5}}) {
        int reported = 0;
        for (int value = 0; value < 256; ++value) {
            if (value == 12) continue;
            std::string damaged = original;
            damaged[damagedRecord * record + 4] = static_cast<char>(value);
            const TStoreOutcome outcome = StoreInto(damaged, added);
            ASSERT_TRUE(outcome.stored);
            EXPECT_EQ(Contents(), damaged + reference::Bytes(added))
                << "record " << damagedRecord + 1 << ", track count " << value;
            reported += outcome.damagedAt.has_value();
        }
        EXPECT_GT(reported, 0);
    }
}

// Runs of zeros read as keys of discs with no tracks, which walk on in
// steps of 87 bytes, out of step with the records. Wherever such a walk
// ends, every byte stays, the undamaged last record included.
TEST_F(TitleDbDamage, ZeroedRunsCostNoRecord) {
    const std::string original = reference::Bytes(SixDiscs());
    const std::size_t record = reference::Bytes(SixDiscs()[0]).size();
    const struct {
        const char* name;
        std::size_t at, length;
    } cases[] = {
        {"all of record 2", record, record},
        {"the key of record 3", 2 * record, 5},
        {"across records 2 and 3", record + 300, 500},
        {"most of records 2 to 5", record + 10, 4 * record - 100},
        {"a short run in the middle", 3 * record + 2, 87},
    };
    const Record added = Numbered(0x00203000, 9);
    for (const auto& c : cases) {
        for (std::size_t shift = 0; shift < 87; shift += 7) {
            SCOPED_TRACE(std::string(c.name) + ", shifted by " + std::to_string(shift));
            std::string damaged = original;
            damaged.replace(c.at + shift, c.length, c.length, '\0');
            const TStoreOutcome outcome = StoreInto(damaged, added);
            ASSERT_FALSE(outcome.found);
            ASSERT_TRUE(outcome.stored);
            EXPECT_EQ(Contents(), damaged + reference::Bytes(added));
        }
    }
}

// A record cut short at the end by a write that did not finish cannot be
// told from a damaged track count: it stays, and the store says so.
TEST_F(TitleDbDamage, ATornTailStaysAndIsReported) {
    const std::vector<Record> six = SixDiscs();
    const std::string whole = reference::Bytes(six);
    const Record added = Numbered(0x00203000, 9);
    for (std::size_t cut : {std::size_t{3}, std::size_t{5}, std::size_t{100}, std::size_t{578}}) {
        SCOPED_TRACE(cut);
        const std::string torn = whole + reference::Bytes(Numbered(0x00070000, 12)).substr(0, cut);
        const TStoreOutcome outcome = StoreInto(torn, added);
        ASSERT_FALSE(outcome.found);
        ASSERT_TRUE(outcome.stored);
        EXPECT_EQ(Contents(), torn + reference::Bytes(added));
        ASSERT_TRUE(outcome.damagedAt);
        EXPECT_EQ(*outcome.damagedAt, whole.size());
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
