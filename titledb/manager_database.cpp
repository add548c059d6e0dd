#include "titledb/manager_database.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "titledb/ascii_case.h"
#include "titledb/record_reader.h"
#include "titledb/slot_search.h"

using namespace titledb;

void TManagerDatabase::Rewind() {
    position_ = 0;
    recNo_ = 0;
}

// A pass reads one file from its start to its end: a delete by another
// program meanwhile puts a new file in place, and the pass follows it only
// when it starts again from the beginning.
bool TManagerDatabase::ReadNext() {
    TRecordFile::TLock lock(file_, false, position_ == 0);
    return ReadNextUnlocked();
}

bool TManagerDatabase::ReadNextUnlocked() {
    std::optional<TDiscKey> key = ReadKey(file_, position_);
    if (!key) {
        // Up to four bytes behind the last record are no record either.
        if (position_ < file_.Size()) damagedAt_ = position_;
        record_.Slots.clear();
        return false;
    }
    ++recNo_;
    std::uint64_t slotBytes = ReadRecordBody(file_, position_ + KeySize, *key, record_);
    bool whole = slotBytes == SlotSize * record_.Slots.size();
    if (!whole) damagedAt_ = position_;
    position_ += KeySize + slotBytes;
    return whole;
}

void TManagerDatabase::ReadEach(const std::function<void()>& visit) {
    TRecordFile::TLock lock(file_, false);
    while (ReadNextUnlocked()) visit();
}

// The next record where it lies in the bytes read from the file; false at
// the end, or at a record cut short (then noted as damage).
bool TManagerDatabase::ViewNextUnlocked(TRecordView& view) {
    const std::uint8_t* bytes = nullptr;
    if (file_.View(position_, KeySize, &bytes) < KeySize) {
        if (position_ < file_.Size()) damagedAt_ = position_;
        return false;
    }
    const TDiscKey key = TDiscKey::Decode(bytes);
    const std::size_t size = RecordSize(key.TrackCount);
    ++recNo_;
    if (file_.View(position_, size, &bytes) < size) {
        damagedAt_ = position_;
        return false;
    }
    view = TRecordView{key, reinterpret_cast<const char*>(bytes + KeySize)};
    position_ += size;
    return true;
}

void TManagerDatabase::ReadEachInPlace(const std::function<void(const TRecordView&)>& visit) {
    TRecordFile::TLock lock(file_, false);
    TRecordView view;
    while (ViewNextUnlocked(view)) visit(view);
}

void TManagerDatabase::ReadAllThen(const std::function<void(const TRecordView&)>& visit,
                                   const std::function<void()>& then) {
    TRecordFile::TLock lock(file_, false);
    const TRecordFile::TWholeView whole(file_, lock);
    const std::uint8_t* const bytes = whole.Data();
    const std::uint64_t size = whole.Size();
    Rewind();
    while (size - position_ >= KeySize) {
        const TDiscKey key = TDiscKey::Decode(bytes + position_);
        const std::size_t length = RecordSize(key.TrackCount);
        ++recNo_;
        if (size - position_ < length) break;
        visit(TRecordView{key, reinterpret_cast<const char*>(bytes + position_ + KeySize)});
        position_ += length;
    }
    // Up to four bytes behind the last record are no record either.
    if (position_ < size) damagedAt_ = position_;
    then();
}

// One search is one operation: the lock is held across the whole walk, so
// the player's stores land between searches, never inside one.
template <typename Matches>
std::int32_t TManagerDatabase::SearchOn(Matches matches) {
    TRecordFile::TLock lock(file_, false, position_ == 0);
    while (ReadNextUnlocked()) {
        if (matches(record_)) return static_cast<std::int32_t>(recNo_);
    }
    record_.Slots.clear();
    return -1;
}

std::int32_t TManagerDatabase::FindByArtist(const char* name) {
    std::string_view wanted(name);
    return SearchOn([&](const TDiscRecord& record) {
        return EqualsIgnoringAsciiCase(record.Slots.back().Text(), wanted);
    });
}

std::int32_t TManagerDatabase::FindTrack(const char* name) {
    std::string_view wanted(name);
    return SearchOn([&](const TDiscRecord& record) {
        return std::any_of(record.Slots.begin() + 1, record.Slots.end() - 1,
                           [&](const TTitleText& slot) { return EqualsIgnoringAsciiCase(slot.Text(), wanted); });
    });
}

// The texts are searched where they lie in the file's bytes; only the
// record found is copied out.
std::int32_t TManagerDatabase::FindText(char* text) {
    UpperCaseAscii(text);
    const TSlotSearch search(text);
    TRecordFile::TLock lock(file_, false, position_ == 0);
    record_.Slots.clear();
    TRecordView view;
    while (ViewNextUnlocked(view)) {
        if (search.AnySlotContains(view.Slots, SlotCount(view.Key.TrackCount))) {
            ReadRecordBody(file_, position_ - RecordSize(view.Key.TrackCount) + KeySize, view.Key, record_);
            return static_cast<std::int32_t>(recNo_);
        }
    }
    return -1;
}

bool TManagerDatabase::SkipRecords(std::uint32_t count, std::uint64_t& offset) {
    offset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::optional<TDiscKey> key = ReadKey(file_, offset);
        if (!key) return false;
        offset += RecordSize(key->TrackCount);
    }
    return true;
}

void TManagerDatabase::ReadRecord(std::uint32_t m) {
    TRecordFile::TLock lock(file_, false);
    record_.Slots.clear();
    std::uint64_t offset = 0;
    if (m == 0 || !SkipRecords(static_cast<std::uint32_t>(m - 1), offset)) return;
    std::optional<TDiscKey> key = ReadKey(file_, offset);
    if (!key) return;
    ReadRecordBody(file_, offset + KeySize, *key, record_);
    position_ = offset + RecordSize(key->TrackCount);
}

bool TManagerDatabase::DeleteRecord(std::uint32_t m) { return DeleteLocked(m, nullptr) == TDeleteOutcome::Deleted; }

TManagerDatabase::TDeleteOutcome TManagerDatabase::DeleteRecord(std::uint32_t m, const TDiscKey& expected) {
    return DeleteLocked(m, &expected);
}

TManagerDatabase::TDeleteOutcome TManagerDatabase::DeleteLocked(std::uint32_t m, const TDiscKey* expected) {
    TRecordFile::TLock lock(file_, true);
    record_.Slots.clear();
    position_ = 0;
    if (!lock.Held()) return TDeleteOutcome::Failed;
    std::uint64_t start = 0;
    if (m == 0 || !SkipRecords(m - 1, start)) return TDeleteOutcome::NotFound;
    std::optional<TDiscKey> key = ReadKey(file_, start);
    if (!key || (expected && *key != *expected)) return TDeleteOutcome::NotFound;
    // A last record cut short by the end of the file is removed whole.
    return file_.RemoveRange(start, start + RecordSize(key->TrackCount)) ? TDeleteOutcome::Deleted
                                                                             : TDeleteOutcome::Failed;
}
