// A damaged record costs no record: a store puts its record where the walk
// from key to key ends, so that the next lookup finds it, keeps the bytes
// of the records behind the damage (only a piece of a key or of a slot at
// the very end, which no lookup reads, is written over), and says where the
// damage is. A record cut short
// by the end of the file is still its disc's record. A file the user may
// only read still shows its records.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "tests/titledb/damaged_files.h"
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

    // The file holds `added` where the walk through `before` ended, and the
    // next lookup finds it.
    void ExpectFoundWhereTheWalkEnded(const std::string& before, const Record& added) const {
        EXPECT_EQ(Contents(), reference::AfterStore(before, reference::Bytes(added)));
        TTitleDatabase reader;
        OpenInto(reader);
        EXPECT_TRUE(reader.Find(KeyOf(added)));
        EXPECT_EQ(Slot(reader, added.trackCount + 1u), added.slots.back());
    }
};

// One byte flipped in the track count of a record. Whatever the byte
// becomes, every byte of the six records stays, the new record goes where
// the walk ends and is found there, and the store says where the walk met
// the damage.
TEST_F(TitleDbDamage, AFlippedByteCostsNoRecord) {
    const std::vector<Record> six = SixDiscs();
    const std::size_t record = reference::Bytes(six[0]).size();
    const struct {
        const char* name;
        std::size_t at;  // offset of the damaged byte, from the file's start
        char value;
        std::size_t damagedAt;  // where the walk meets the damage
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
        const TStoreOutcome outcome = StoreInto(damaged, added);
        ASSERT_FALSE(outcome.found);
        ASSERT_TRUE(outcome.stored);
        ExpectFoundWhereTheWalkEnded(damaged, added);
        EXPECT_EQ(Contents().compare(0, damaged.size(), damaged), 0);
        ASSERT_TRUE(outcome.damagedAt);
        EXPECT_EQ(*outcome.damagedAt, c.damagedAt);
        // The records in front of the damage are still found.
        TTitleDatabase db;
        OpenInto(db);
        EXPECT_TRUE(db.Find(KeyOf(six[0])));
        EXPECT_EQ(Slot(db, 13), "A" + std::to_string(six[0].discLength));
    }
}

// A misaligned walk (a track count damaged into a smaller or slightly larger
// one) may end anywhere; whatever it meets, in the middle of the file or in
// its last record, the new record is found, and no byte of the file is lost
// but a piece of a key or of a slot the walk ends in.
TEST_F(TitleDbDamage, EveryValueOfTheTrackCountKeepsTheRecordsAndFindsTheNewOne) {
    const std::string original = reference::Bytes(SixDiscs());
    const std::size_t record = reference::Bytes(SixDiscs()[0]).size();
    const Record added = Numbered(0x00203000, 9);
    for (std::size_t damagedRecord : {std::size_t{1}, std::size_t{5}}) {
        int reported = 0;
        for (int value = 0; value < 256; ++value) {
            if (value == 12) continue;
            SCOPED_TRACE("record " + std::to_string(damagedRecord + 1) + ", track count " + std::to_string(value));
            std::string damaged = original;
            damaged[damagedRecord * record + 4] = static_cast<char>(value);
            const TStoreOutcome outcome = StoreInto(damaged, added);
            ASSERT_TRUE(outcome.stored);
            ExpectFoundWhereTheWalkEnded(damaged, added);
            // Never over a record: at the end, or over a piece of a key.
            const std::size_t walkEnd = reference::PlaceFor(damaged, reference::Bytes(added).substr(0, 5)).offset;
            EXPECT_GE(walkEnd + 4, damaged.size());
            reported += outcome.damagedAt.has_value();
        }
        EXPECT_GT(reported, 0);
    }
}

// Runs of zeros read as keys of discs with no tracks, which walk on in
// steps of 87 bytes, out of step with the records. Wherever such a walk
// ends, the new record is found there.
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
            ExpectFoundWhereTheWalkEnded(damaged, added);
        }
    }
}

// Files whose last record the end cuts short, at every byte of it: the
// well-formed files the fuzz target damages, with the end cut off.
struct TTornTail {
    std::string file;
    std::size_t tornAt;  // where the record cut short starts
    std::string record;  // that record whole
    std::size_t cut;     // how many of its bytes the file holds
};

std::vector<TTornTail> TornTails() {
    std::vector<TTornTail> tails;
    // Inputs for damaged::WellFormedFile: the number of records, then a
    // disc length and a track count each. Last records of 0, 3 and 24 tracks.
    const std::vector<std::vector<std::uint8_t>> inputs = {{1, 7, 0}, {2, 1, 12, 9, 3}, {3, 5, 2, 8, 0, 11, 24}};
    for (const auto& input : inputs) {
        damaged::TInput in{input.data(), input.size()};
        const std::string whole = damaged::WellFormedFile(in);
        std::size_t last = 0;
        for (std::size_t at = 0; at < whole.size(); at += reference::Length(std::uint8_t(whole[at + 4]))) last = at;
        for (std::size_t cut = 1; cut < whole.size() - last; ++cut) {
            std::string file = whole;
            damaged::DamageOnce(file, damaged::CutTheEnd, last + cut, 0);
            tails.push_back({file, last, whole.substr(last), cut});
        }
    }
    return tails;
}

// The lookup of a disc whose record the end of the file cuts short finds it
// once its key is whole: what arrived of its slots reads as it was, the
// bytes cut off as zeros (the slots lost are empty), and the damage is told. The store then writes that record
// whole in place, nothing behind it, and the next start finds what was
// typed. With less than its key, the disc is unknown and its record goes
// over the piece.
TEST_F(TitleDbDamage, ARecordCutShortIsItsDiscsRecordAndAStoreMakesItWhole) {
    for (const TTornTail& tail : TornTails()) {
        SCOPED_TRACE("record of " + std::to_string(tail.record.size()) + " bytes cut to " + std::to_string(tail.cut));
        Write(tail.file);
        const TDiscKey key = TDiscKey::Decode(reinterpret_cast<const std::uint8_t*>(tail.record.data()));
        const unsigned slots = key.TrackCount + 2u;
        TTitleDatabase db;
        OpenInto(db);
        const bool keyWhole = tail.cut >= 5;
        ASSERT_EQ(db.Find(key), keyWhole);
        // What arrived of each slot, the bytes cut off zeros.
        std::string expected = tail.file.substr(0, tail.tornAt) + tail.record.substr(0, 5);
        for (unsigned slot = 0; slot < slots; ++slot) {
            const std::size_t from = 5 + 41 * slot;
            std::string bytes = keyWhole && from < tail.cut ? tail.record.substr(from, std::min<std::size_t>(41, tail.cut - from)) : "";
            bytes.resize(41, '\0');
            EXPECT_EQ(Slot(db, slot), bytes.c_str()) << "slot " << slot;
            expected += slot == 0 ? std::string("Typed title").append(41 - 11, '\0') : bytes;
        }
        EXPECT_EQ(db.DamagedAt(), std::optional<std::uint64_t>(tail.tornAt));
        db.SetSlot(0, "Typed title");
        ASSERT_TRUE(db.Store());
        EXPECT_EQ(Contents(), expected);

        TTitleDatabase nextStart;
        OpenInto(nextStart);
        ASSERT_TRUE(nextStart.Find(key));
        EXPECT_EQ(Slot(nextStart, 0), "Typed title");
        EXPECT_FALSE(nextStart.DamagedAt());
    }
}

// Another disc stored into such a file goes where the record cut short
// would end, the gap zeros: that record keeps every byte the file held and
// reads as it did. Both discs are found. A piece of a key, which holds no
// text, is written over.
TEST_F(TitleDbDamage, AStoreBehindARecordCutShortIsFoundAgain) {
    const Record added = Numbered(0x00203000, 9);
    for (const TTornTail& tail : TornTails()) {
        SCOPED_TRACE("record of " + std::to_string(tail.record.size()) + " bytes cut to " + std::to_string(tail.cut));
        const TStoreOutcome outcome = StoreInto(tail.file, added);
        ASSERT_FALSE(outcome.found);
        ASSERT_TRUE(outcome.stored);
        ASSERT_TRUE(outcome.damagedAt);
        EXPECT_EQ(*outcome.damagedAt, tail.tornAt);
        const bool keyWhole = tail.cut >= 5;
        std::string expected = keyWhole ? tail.file : tail.file.substr(0, tail.tornAt);
        expected.resize(keyWhole ? tail.tornAt + tail.record.size() : tail.tornAt, '\0');
        EXPECT_EQ(Contents(), expected + reference::Bytes(added));
        ExpectFoundWhereTheWalkEnded(tail.file, added);
        if (keyWhole) {
            TTitleDatabase reader;
            OpenInto(reader);
            const TDiscKey cutKey = TDiscKey::Decode(reinterpret_cast<const std::uint8_t*>(tail.record.data()));
            EXPECT_TRUE(reader.Find(cutKey));
            const std::string title = tail.record.substr(5, std::min<std::size_t>(41, tail.cut - 5));
            EXPECT_EQ(Slot(reader, 0), title.c_str());
            EXPECT_FALSE(reader.DamagedAt());
        }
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
