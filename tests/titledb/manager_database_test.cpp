// The manager's side: sequential reading, searches, loading by number and
// deletion by compaction.
#include "titledb/manager_database.h"

#include <cstring>

#include "tests/titledb/database_file_fixture.h"
#include "tests/titledb/file_size_limit.h"

namespace {

using reference::Numbered;
using reference::Record;

// Four discs with texts chosen for the searches below. "\xC9" is a capital
// E acute in the ANSI set, "\xE9" its small letter.
const std::vector<Record> Shelf = {
    {0x00010000, 2, {"Evening", "Nightfall", "Dawn", "ABC Trio"}},
    {0x00020000, 3, {"Tides", "Low Water", "Moonshift No. 2", "Network", "ABC Trio Live"}},
    {0x00030000, 1, {"Blue Hour", "Dawn", "HALFMOON QUARTET"}},
    {0x00040000, 0, {"Chansons", "\xC9mile and abc trio"}},
};

class TitleDbManager : public DatabaseFile {
protected:
    void SetUp() override {
        DatabaseFile::SetUp();
        Write(Shelf);
        OpenInto(db_);
    }

    // Every record number a search visits after one Rewind, in order.
    template <typename Search>
    std::vector<int> Visit(Search search) {
        db_.Rewind();
        std::vector<int> found;
        for (int n; (n = search()) != -1 && found.size() < 10;) found.push_back(n);
        return found;
    }

    TManagerDatabase db_;
};

TEST_F(TitleDbManager, ReadNextWalksTheRecordsInFileOrder) {
    db_.Rewind();
    for (std::size_t i = 0; i < Shelf.size(); ++i) {
        ASSERT_TRUE(db_.ReadNext());
        EXPECT_EQ(db_.RecNo(), i + 1);
        EXPECT_EQ(db_.GetTrackCount(), Shelf[i].trackCount);
        EXPECT_EQ(Slot(db_, 0), Shelf[i].slots.front());
        EXPECT_EQ(Slot(db_, Shelf[i].trackCount + 1u), Shelf[i].slots.back());
    }
    EXPECT_FALSE(db_.ReadNext());
    EXPECT_EQ(db_.RecNo(), Shelf.size()) << "the end is not counted";
    EXPECT_EQ(Slot(db_, 0), "<untouched>");
}

TEST_F(TitleDbManager, ARecordCutShortEndsThePass) {
    Write(reference::Bytes(Shelf[0]) + reference::Bytes(Shelf[1]).substr(0, 60));
    db_.Rewind();
    EXPECT_TRUE(db_.ReadNext());
    EXPECT_FALSE(db_.ReadNext());
    EXPECT_EQ(db_.RecNo(), 2);
    EXPECT_FALSE(db_.ReadNext());
}

// Every text of every record a pass visits, in order.
std::vector<std::string> TextsReadNext(TManagerDatabase& db) {
    std::vector<std::string> texts;
    db.Rewind();
    char text[41];
    while (db.ReadNext())
        for (unsigned slot = 0; slot < db.GetTrackCount() + 2u; ++slot) texts.push_back((db.GetSlot(slot, text), text));
    return texts;
}

std::vector<std::string> TextsInPlace(TManagerDatabase& db) {
    std::vector<std::string> texts;
    db.Rewind();
    db.ReadEachInPlace([&](const titledb::TRecordView& record) {
        for (unsigned slot = 0; slot < record.Key.TrackCount + 2u; ++slot) texts.emplace_back(record.Text(slot));
    });
    return texts;
}

// The pass that looks in place sees what ReadNext sees, texts without the
// bytes behind their zero and a slot without a zero cut to 40, and stops
// at a record cut short; the record in memory stays as it was.
TEST_F(TitleDbManager, ThePassInPlaceSeesWhatReadNextSees) {
    std::vector<Record> shelf = Shelf;
    shelf[1].slots[1] = std::string("Low Water\0behind", 16);
    shelf[2].slots[0] = std::string(41, 'B');
    Write(reference::Bytes(shelf) + reference::Bytes(Shelf[1]).substr(0, 60));
    db_.ReadRecord(1);
    std::vector<std::string> inPlace = TextsInPlace(db_);
    EXPECT_EQ(Slot(db_, 0), "Evening");
    EXPECT_EQ(inPlace, TextsReadNext(db_));
    ASSERT_EQ(inPlace.size(), 14u);
    EXPECT_EQ(inPlace[5], "Low Water");
    EXPECT_EQ(inPlace[9], std::string(40, 'B'));
}

TEST_F(TitleDbManager, FindTextMatchesAnyPartOfAnyText) {
    const struct {
        const char* text;
        std::vector<int> records;
    } cases[] = {
        {"moon", {2, 3}},  // a track "Moonshift No. 2" and the artist "HALFMOON QUARTET"
        {"DAWN", {1, 3}},
        {"evening", {1}},  // the title counts too
        {"o", {1, 2, 3, 4}},
        {"\xE9mile", {}},  // the accented capital does not fold
        {"\xC9MILE", {4}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[40];
        std::strcpy(buffer, c.text);
        EXPECT_EQ(Visit([&] { return db_.FindText(buffer); }), c.records);
    }
    char caller[] = "moon \xe9";
    db_.FindText(caller);
    EXPECT_STREQ(caller, "MOON \xe9") << "only ASCII letters are upper-cased in the caller's buffer";
}

// Only the texts count: not the bytes behind a zero, not a run of bytes
// across two slots; a hit counts wherever it lies in the record.
TEST_F(TitleDbManager, FindTextLooksOnlyAtTheTexts) {
    using namespace std::string_literals;
    Record deep = Numbered(0x00050000, 12);
    deep.slots[10] = "Blue Moon";
    const std::string full40 = std::string(36, 'x') + "MOON";
    Write({
        {0x00010000, 1, {"Sun\0moonlight"s, "-", "-"}},            // behind the zero
        {0x00020000, 1, {std::string(38, 'x') + "MOO", "N", "-"}},  // across a border
        {0x00030000, 0, {"-", std::string(30, ' ') + "moon"}},       // the last bytes of a record
        deep,                                                       // far inside a record
        {0x00040000, 0, {full40 + "MOON", "-"}},                    // no zero: 40 characters count
    });
    char moon[] = "moon";
    EXPECT_EQ(Visit([&] { return db_.FindText(moon); }), (std::vector<int>{3, 4, 5}));
    char whole[41];
    std::strcpy(whole, full40.c_str());
    EXPECT_EQ(Visit([&] { return db_.FindText(whole); }), (std::vector<int>{5}));
}

TEST_F(TitleDbManager, FindByArtistAndFindTrackCompareWholeTexts) {
    const struct {
        const char* text;
        std::vector<int> byArtist;
        std::vector<int> byTrack;
    } cases[] = {
        {"abc trio", {1}, {}},
        {"ABC TRIO LIVE", {2}, {}},
        {"\xE9mile and abc trio", {}, {}},
        {"\xC9MILE AND ABC TRIO", {4}, {}},
        {"dawn", {}, {1, 3}},
        {"tides", {}, {}},  // a title is no track
        {"network", {}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Visit([&] { return db_.FindByArtist(c.text); }), c.byArtist);
        EXPECT_EQ(Visit([&] { return db_.FindTrack(c.text); }), c.byTrack);
    }
}

TEST_F(TitleDbManager, SearchLeavesTheMatchInMemory) {
    db_.Rewind();
    ASSERT_EQ(db_.FindTrack("low water"), 2);
    EXPECT_EQ(db_.GetTrackCount(), 3);
    EXPECT_EQ(Slot(db_, 0), "Tides");
    EXPECT_EQ(db_.FindTrack("low water"), -1);
    EXPECT_EQ(Slot(db_, 0), "<untouched>") << "a search that ends finds no record in memory";
}

TEST_F(TitleDbManager, ReadRecordLoadsByNumber) {
    for (std::uint16_t m = 1; m <= Shelf.size(); ++m) {
        db_.ReadRecord(m);
        EXPECT_EQ(Slot(db_, 0), Shelf[m - 1].slots.front());
    }
    for (std::uint16_t missing : {0, 5, 40000}) {
        db_.ReadRecord(missing);
        EXPECT_EQ(Slot(db_, 0), "<untouched>") << missing;
    }
}

TEST_F(TitleDbManager, DeleteRecordCompactsTheFile) {
    const struct {
        std::uint16_t deleted;
        std::vector<std::size_t> kept;
    } cases[] = {{1, {1, 2, 3}}, {2, {0, 2, 3}}, {4, {0, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleted);
        Write(Shelf);
        db_.Rewind();
        db_.ReadNext();
        ASSERT_TRUE(db_.DeleteRecord(c.deleted));
        std::vector<Record> expected;
        for (std::size_t i : c.kept) expected.push_back(Shelf[i]);
        EXPECT_EQ(Contents(), reference::Bytes(expected));
        EXPECT_EQ(Slot(db_, 0), "<untouched>");
        ASSERT_TRUE(db_.ReadNext()) << "the position is 0 after a delete";
        EXPECT_EQ(Slot(db_, 0), expected[0].slots.front());
        for (std::uint16_t m = 1; m <= expected.size(); ++m) {
            db_.ReadRecord(m);
            EXPECT_EQ(Slot(db_, 0), expected[m - 1].slots.front()) << "later records are renumbered";
        }
    }
}

TEST_F(TitleDbManager, DeleteRecordOfAMissingNumberChangesNothing) {
    for (std::uint16_t missing : {0, 5}) {
        EXPECT_FALSE(db_.DeleteRecord(missing));
        EXPECT_EQ(Contents(), reference::Bytes(Shelf));
    }
    Write(reference::Bytes(Shelf) + "\x01\x02");
    EXPECT_FALSE(db_.DeleteRecord(5)) << "a fragment is no record";
    ASSERT_TRUE(db_.DeleteRecord(1));
    EXPECT_EQ(Contents(), reference::Bytes({Shelf[1], Shelf[2], Shelf[3]}) + "\x01\x02")
        << "a fragment behind the records moves with them";
}

TEST_F(TitleDbManager, FailedDeleteIsReported) {
    // The compaction rewrites the file from offset 0; a size limit below
    // the file's length makes the move fail part way.
    FileSizeLimit limit(100);
    EXPECT_FALSE(db_.DeleteRecord(1));
}

// A delete that names the disc it expects removes record m only when it is
// still that disc, and tells a file that changed from a write that failed.
TEST_F(TitleDbManager, DeleteRecordOfAnExpectedDisc) {
    using TOutcome = TManagerDatabase::TDeleteOutcome;
    auto key = [](const Record& r) { return TDiscKey{r.discLength, r.trackCount}; };
    const struct {
        const char* name;
        std::uint32_t number;
        TDiscKey expected;
        std::size_t sizeLimit;  // 0: none
        TOutcome outcome;
    } cases[] = {
        {"record 2 is that disc", 2, key(Shelf[1]), 0, TOutcome::Deleted},
        {"record 2 is another disc", 2, key(Shelf[2]), 0, TOutcome::NotFound},
        {"the same length with another track count", 2, {Shelf[1].discLength, 4}, 0, TOutcome::NotFound},
        {"there is no record 5", 5, key(Shelf[3]), 0, TOutcome::NotFound},
        {"the write fails", 2, key(Shelf[1]), 100, TOutcome::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(Shelf);
        TOutcome outcome;
        if (c.sizeLimit) {
            FileSizeLimit limit(c.sizeLimit);
            outcome = db_.DeleteRecord(c.number, c.expected);
        } else {
            outcome = db_.DeleteRecord(c.number, c.expected);
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(Contents(), c.outcome == TOutcome::Deleted ? reference::Bytes({Shelf[0], Shelf[2], Shelf[3]})
                                                              : reference::Bytes(Shelf));
    }
}

}  // namespace
