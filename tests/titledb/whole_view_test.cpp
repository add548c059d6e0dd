// A pass over a view of the whole file, with the caller's work after it
// under the same lock: mapped, or read into memory where mapping is refused.
#include <cstdio>
#include <functional>
#include <optional>

#include "tests/titledb/database_file_fixture.h"
#include "titledb/manager_database.h"

namespace {

using reference::Numbered;
using reference::Record;
using titledb::TRecordFile;
using titledb::TRecordView;

using WholeView = DatabaseFile;

void AppendTexts(const TRecordView& record, std::vector<std::string>& texts) {
    for (unsigned slot = 0; slot < record.Key.TrackCount + 2u; ++slot) texts.emplace_back(record.Text(slot));
}

std::vector<std::string> TextsReadNext(TManagerDatabase& db) {
    std::vector<std::string> texts;
    char text[41];
    db.Rewind();
    while (db.ReadNext())
        for (unsigned slot = 0; slot < db.GetTrackCount() + 2u; ++slot) texts.push_back((db.GetSlot(slot, text), text));
    return texts;
}

struct TPass {
    std::vector<std::string> seen;        // by the pass
    std::vector<std::string> afterwards;  // through the same views, in the caller's work
    std::optional<std::uint64_t> damagedAt;
};

// duringPass runs when the pass meets its first record.
TPass PassThen(TManagerDatabase& db, const std::function<void()>& duringPass) {
    TPass pass;
    std::vector<TRecordView> views;
    db.ReadAllThen(
        [&](const TRecordView& record) {
            if (views.empty()) duringPass();
            views.push_back(record);
            AppendTexts(record, pass.seen);
        },
        [&] {
            for (const TRecordView& view : views) AppendTexts(view, pass.afterwards);
        });
    pass.damagedAt = db.DamagedAt();
    return pass;
}

TEST_F(WholeView, ThePassSeesTheFileAndItsViewsLastUntilTheWorkAfterIt) {
    const std::vector<Record> shelf = {Numbered(1, 12), Numbered(2, 0), Numbered(3, 255)};
    const std::string whole = reference::Bytes(shelf);
    const std::string replacement = reference::Bytes(Numbered(9, 1));
    std::vector<Record> shelves;  // a view of many pages
    for (std::uint32_t disc = 1; disc <= 12; ++disc) shelves.push_back(Numbered(disc, 200));
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::uint64_t> damagedAt;
        bool renameDuringPass;  // a delete by another program puts a new file in place
    } cases[] = {
        {"normal file", whole, std::nullopt, false},
        {"empty file", "", std::nullopt, false},
        {"record cut short", whole + reference::Bytes(Numbered(4, 3)).substr(0, 60), whole.size(), false},
        {"key cut short", whole + "\x01\x02\x03\x04", whole.size(), false},
        {"a delete's rename during the view", whole, std::nullopt, true},
        {"a file of many pages", reference::Bytes(shelves), std::nullopt, false},
    };
    for (bool refused : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (refused ? ", read into memory" : ", mapped"));
            Write(c.bytes);
            TManagerDatabase db;
            OpenInto(db, {.mappingRefused = refused});
            const std::vector<std::string> expected = TextsReadNext(db);
            const TPass pass = PassThen(db, [&] {
                if (!c.renameDuringPass) return;
                std::ofstream(path_ + ".new", std::ios::binary) << replacement;
                ASSERT_EQ(std::rename((path_ + ".new").c_str(), path_.c_str()), 0);
            });
            EXPECT_EQ(pass.seen, expected);
            EXPECT_EQ(pass.afterwards, expected);
            EXPECT_EQ(pass.damagedAt, c.damagedAt);
            if (c.renameDuringPass) {
                EXPECT_EQ(PassThen(db, [] {}).seen, TextsReadNext(db)) << "the next pass follows the new file";
                EXPECT_EQ(TextsReadNext(db).front(), "T9");
            }
        }
    }
}

// Nothing is added or deleted between the pass and the end of the work
// after it: another program's delete waits, and gives up if it must wait
// too long.
TEST_F(WholeView, TheLockIsHeldUntilTheWorkEnds) {
    const std::vector<Record> records = {Numbered(1, 2), Numbered(2, 2)};
    Write(records);
    TManagerDatabase db, other;
    OpenInto(db);
    OpenInto(other, {.lockWait = std::chrono::milliseconds(100)});
    TManagerDatabase::TDeleteOutcome during = TManagerDatabase::TDeleteOutcome::Deleted;
    db.ReadAllThen([](const TRecordView&) {}, [&] { during = other.DeleteRecord(1, KeyOf(records[0])); });
    EXPECT_EQ(during, TManagerDatabase::TDeleteOutcome::Failed);
    EXPECT_EQ(Contents(), reference::Bytes(records));
    EXPECT_EQ(other.DeleteRecord(1, KeyOf(records[0])), TManagerDatabase::TDeleteOutcome::Deleted);
}

// The file is mapped only while the lock is held: without it, a program
// that cut the file short would end the reads with a signal, so the bytes
// are read into memory instead.
TEST_F(WholeView, MapsOnlyUnderTheLock) {
    Write({Numbered(1, 3), Numbered(2, 4)});
    TRecordFile file, holder;
    ASSERT_EQ(file.Open(path_.c_str(), {.lockWait = std::chrono::milliseconds(100)}), 0);
    ASSERT_EQ(holder.Open(path_.c_str()), 0);
    auto bytes = [](const TRecordFile::TWholeView& view) {
        return std::string(reinterpret_cast<const char*>(view.Data()), view.Size());
    };
    {
        const TRecordFile::TLock lock(file, false);
        const TRecordFile::TWholeView view(file, lock);
        EXPECT_TRUE(view.Mapped());
        EXPECT_EQ(bytes(view), Contents());
    }
    const TRecordFile::TLock exclusive(holder, true);
    {
        const TRecordFile::TLock lock(file, false);
        ASSERT_FALSE(lock.Held());
        const TRecordFile::TWholeView view(file, lock);
        EXPECT_FALSE(view.Mapped());
        EXPECT_EQ(bytes(view), Contents());
    }
}

}  // namespace
