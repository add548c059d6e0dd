// The player's side of the database: lookups, edits in memory and stores,
// checked byte for byte against the reference writer.
#include "tests/titledb/database_file_fixture.h"
#include "tests/titledb/file_size_limit.h"

namespace {

using reference::Numbered;
using reference::Record;

using TitleDbFormat = DatabaseFile;

TEST_F(TitleDbFormat, ReferenceFileReadsBackExactly) {
    // Distinct bytes in every key position catch a wrong byte order.
    std::vector<Record> records = {Numbered(0x00122B05, 0), Numbered(0x00041A3C, 2), Numbered(0x00372F11, 12)};
    Write(records);
    TTitleDatabase db;
    OpenInto(db);
    for (const Record& record : records) {
        ASSERT_TRUE(db.Find(KeyOf(record)));
        for (unsigned i = 0; i < record.slots.size(); ++i) EXPECT_EQ(Slot(db, i), record.slots[i]);
        EXPECT_EQ(Slot(db, record.trackCount + 2u), "<untouched>");
    }
}

// Each new key appends exactly one record of 5 + 41 * (n + 2) bytes, laid
// out as the reference writer lays it: title in slot 0, artist in the last.
TEST_F(TitleDbFormat, NewKeysAppendTheReferenceBytes) {
    const Record cases[] = {
        {0x00010203, 0, {"Only Title", "Only Artist"}},
        Numbered(0x00203A04, 1),
        Numbered(0x0035040A, 12),
        Numbered(0x00102030, 99),
        Numbered(0x004A0B0C, 255),  // the artist's slot index is 256
    };
    TTitleDatabase db;
    OpenInto(db);
    std::string expected;
    for (const Record& record : cases) {
        SCOPED_TRACE(record.trackCount);
        EXPECT_FALSE(db.Find(KeyOf(record)));
        Fill(db, record);
        ASSERT_TRUE(db.Store());
        expected += reference::Bytes(record);
        EXPECT_EQ(reference::Bytes(record).size(), 5 + 41 * (record.trackCount + 2u));
        EXPECT_EQ(Contents(), expected);
    }
}

TEST_F(TitleDbFormat, KnownKeyIsRewrittenInPlace) {
    std::vector<Record> records = {Numbered(100, 3), Numbered(200, 5), Numbered(300, 2)};
    Write(records);
    TTitleDatabase db;
    OpenInto(db);
    ASSERT_TRUE(db.Find(KeyOf(records[1])));
    db.SetSlot(0, "New Title");
    db.SetSlot(3, "New Track 3");
    db.SetSlot(6, "New Artist");
    ASSERT_TRUE(db.Store());
    records[1].slots[0] = "New Title";
    records[1].slots[3] = "New Track 3";
    records[1].slots[6] = "New Artist";
    EXPECT_EQ(Contents(), reference::Bytes(records));
}

TEST_F(TitleDbFormat, BytesBehindTheZeroAreKept) {
    using namespace std::string_literals;
    Record stored{0x00112233, 1, {"Hello\0XYZ"s, "Track\0\x01\x02\x03"s, "Artist\0"s + std::string(34, '\xAA')}};
    Write({stored});
    TTitleDatabase db;
    OpenInto(db);
    ASSERT_TRUE(db.Find(KeyOf(stored)));
    ASSERT_TRUE(db.Store());
    EXPECT_EQ(Contents(), reference::Bytes(stored)) << "an unchanged record is written back as it was";

    db.SetSlot(0, "Hi");
    ASSERT_TRUE(db.Store());
    stored.slots[0] = "Hi\0lo\0XYZ"s;
    EXPECT_EQ(Contents(), reference::Bytes(stored));
}

using TitleDbFind = DatabaseFile;

TEST_F(TitleDbFind, EmptyFileFindsNothingAndFirstStoreWritesAtOffsetZero) {
    TTitleDatabase db;
    OpenInto(db);
    EXPECT_FALSE(db.Loaded());
    EXPECT_FALSE(db.Find({0x00050607, 3}));
    EXPECT_TRUE(db.Loaded());
    EXPECT_EQ(Contents(), "") << "a lookup writes nothing";
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(Slot(db, i), "") << "a miss leaves a blank record";
    ASSERT_TRUE(db.Store());
    EXPECT_EQ(Contents(), reference::Bytes(Record{0x00050607, 3, {}}));
}

TEST_F(TitleDbFind, OpenCreatesAMissingFile) {
    TTitleDatabase db;
    db.Init();
    ASSERT_FALSE(std::filesystem::exists(path_));
    EXPECT_EQ(db.Open(path_.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(path_));
    EXPECT_NE(db.Open((folder_ / "no-such-folder" / "SORVAN.RCD").c_str()), 0);
    EXPECT_FALSE(db.Find({1, 2}));
    EXPECT_FALSE(db.Store()) << "a store without a file cannot succeed";
}

// The player hands the same disc over at every refresh: a repeated lookup
// keeps what was typed, and still answers only whether the file holds the disc.
TEST_F(TitleDbFind, RepeatedLookupOfTheDiscInMemoryReadsNothingAndAnswersForTheFile) {
    Record other = Numbered(0x00010101, 4);
    Write({other});
    TTitleDatabase db;
    OpenInto(db);
    const TDiscKey unknown{0x00020202, 6};
    EXPECT_FALSE(db.Find(unknown));
    db.SetSlot(0, "typed, not stored");
    EXPECT_FALSE(db.Find(unknown)) << "not in the file yet";
    EXPECT_EQ(Slot(db, 0), "typed, not stored") << "a repeated lookup reads nothing";
    ASSERT_TRUE(db.Store());
    EXPECT_TRUE(db.Find(unknown)) << "stored from memory";

    EXPECT_TRUE(db.Find(KeyOf(other)));
    const TDiscKey missing{0x00030303, 2};
    EXPECT_FALSE(db.Find(missing));
    EXPECT_TRUE(db.Find(unknown)) << "after another disc the file is asked again";
    db.FreeSlots();
    EXPECT_TRUE(db.Find(unknown)) << "after the record was freed the file is asked again";
    EXPECT_EQ(Slot(db, 0), "typed, not stored");
}

TEST_F(TitleDbFind, SlotReadsStayWithinTheRecord) {
    Record stored{0x00030303, 2, {std::string(41, 'A'), "Two-A", "Two-B", "Artist"}};
    Write({stored});
    TTitleDatabase db;
    OpenInto(db);
    EXPECT_EQ(Slot(db, 0), "<untouched>") << "no record in memory yet";
    ASSERT_TRUE(db.Find(KeyOf(stored)));

    char text[64];
    std::fill(std::begin(text), std::end(text), '\x7f');
    db.GetSlot(0, text);
    EXPECT_EQ(std::string(text), std::string(40, 'A')) << "a slot without a zero reads as 40 characters";
    EXPECT_EQ(text[41], '\x7f');
    EXPECT_EQ(Slot(db, 3), "Artist");
    EXPECT_EQ(Slot(db, 4), "<untouched>");

    db.SetSlot(1, std::string(50, 'x').c_str());
    EXPECT_EQ(Slot(db, 1), std::string(40, 'x'));
    db.SetSlot(4, "beyond the artist");
    db.FreeSlots();
    EXPECT_EQ(Slot(db, 0), "<untouched>");
}

using TitleDbMend = DatabaseFile;

// A record cut short at the end of the file (a write that did not finish,
// or a track count damaged into a larger one: the two look alike) keeps its
// bytes; another disc's record goes where it would end, the gap zeros (as
// a lookup reads the bytes it lost), and the next lookup finds it there. A
// piece of a key holds no text and is written over.
TEST_F(TitleDbMend, StoreAddsWhereAFragmentAtTheEndWouldEnd) {
    const std::string whole = reference::Bytes(Numbered(0x00111111, 3));
    const std::string longRecord = reference::Bytes(Numbered(0x00222222, 99));
    const struct {
        const char* name;
        std::string before;
        std::string fragment;
        std::string kept;  // what stays of it: every byte, the gap zeros
    } cases[] = {
        {"only a few bytes", "", std::string("\x01\x02\x03", 3), ""},
        {"part of a key", whole, std::string("\x01\x02\x03", 3), ""},
        {"a key and some slots", whole, whole.substr(0, 100), whole.substr(0, 100) + std::string(whole.size() - 100, '\0')},
        {"longer than the new record", whole, longRecord.substr(0, 2000),
         longRecord.substr(0, 2000) + std::string(longRecord.size() - 2000, '\0')},
    };
    const Record added = Numbered(0x00333333, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.before + c.fragment);
        TTitleDatabase db;
        OpenInto(db);
        ASSERT_FALSE(db.Find(KeyOf(added)));
        Fill(db, added);
        ASSERT_TRUE(db.Store());
        EXPECT_EQ(Contents(), c.before + c.kept + reference::Bytes(added));
        ASSERT_TRUE(db.DamagedAt());
        EXPECT_EQ(*db.DamagedAt(), c.before.size());
        TTitleDatabase reader;
        OpenInto(reader);
        EXPECT_TRUE(reader.Find(KeyOf(added)));
        EXPECT_EQ(Slot(reader, 0), added.slots[0]);
    }
}

// The key of the disc makes a fragment its record: a record, then the key
// 12:30:00 with 3 tracks, its title and first track, and 3 bytes of the
// second. The lookup finds it with what arrived, the bytes cut off read as
// zeros; the store writes it whole where it lies, nothing behind it; the
// next start finds what the user typed.
TEST_F(TitleDbMend, AFragmentWithTheKeyIsTheDiscsRecord) {
    const Record first = Numbered(0x00111111, 0);
    const Record cut{12 | 30 << 8, 3, {"Part title", "Track one", "Track two"}};
    const std::string before = reference::Bytes(first) + reference::Bytes(cut).substr(0, 5 + 41 * 2 + 3);
    Write(before);
    TTitleDatabase db;
    OpenInto(db);
    ASSERT_TRUE(db.Find(KeyOf(cut)));
    EXPECT_EQ(Slot(db, 0), "Part title");
    EXPECT_EQ(Slot(db, 1), "Track one");
    EXPECT_EQ(Slot(db, 2), "Tra") << "cut part way";
    EXPECT_EQ(Slot(db, 4), "") << "cut off";
    ASSERT_TRUE(db.DamagedAt()) << "the damage is still told";
    EXPECT_EQ(*db.DamagedAt(), reference::Bytes(first).size());
    db.SetSlot(0, "Typed title");
    ASSERT_TRUE(db.Store());
    const Record stored{cut.discLength, cut.trackCount, {"Typed title", "Track one", "Tra"}};
    EXPECT_EQ(Contents(), reference::Bytes(first) + reference::Bytes(stored));
    EXPECT_EQ(Contents().size(), 297u);

    TTitleDatabase nextStart;
    OpenInto(nextStart);
    ASSERT_TRUE(nextStart.Find(KeyOf(cut)));
    EXPECT_EQ(Slot(nextStart, 0), "Typed title");
    EXPECT_FALSE(nextStart.DamagedAt());
    nextStart.SetSlot(2, "Track two");
    ASSERT_TRUE(nextStart.Store());
    EXPECT_EQ(Contents().size(), 297u) << "rewritten in place";
}

// A write cut short by the file size limit (as by a full disk) is taken
// back: the file is as it was.
TEST_F(TitleDbMend, FailedStoreIsReportedAndTakenBack) {
    const Record stored = Numbered(0x00111111, 2);
    Write({stored});
    TTitleDatabase db;
    OpenInto(db);
    ASSERT_FALSE(db.Find({0x00555555, 12}));
    {
        FileSizeLimit limit(reference::Bytes(stored).size() + 100);
        EXPECT_FALSE(db.Store());
    }
    EXPECT_EQ(Contents(), reference::Bytes(stored));
    EXPECT_FALSE(db.DamagedAt());
}

}  // namespace
