#include "titledb/title_database.h"

#include <cstring>
#include <vector>

#include "titledb/record_reader.h"

using namespace titledb;

void TTitleDatabase::Init() {
    record_ = TDiscRecord{};
    loaded_ = false;
    inFile_ = false;
    position_ = 0;
}

std::uint8_t TTitleDatabase::Open(const char* fileName, const titledb::TRecordFileOptions& options) {
    position_ = 0;
    return file_.Open(fileName, options);
}

void TTitleDatabase::GetSlot(unsigned index, char* dest) const {
    if (index >= record_.Slots.size()) return;
    std::string_view text = record_.Slots[index].Text();
    std::memcpy(dest, text.data(), text.size());
    dest[text.size()] = '\0';
}

void TTitleDatabase::FreeSlots() {
    record_.Slots.clear();
}

void TTitleDatabase::SetSlot(unsigned index, const char* text) {
    if (index >= record_.Slots.size()) return;
    record_.Slots[index].Assign(std::string_view(text, strnlen(text, MaxTextLength)));
}

// A lookup of the key whose record is already in memory reads nothing: the
// record in memory holds what the user may still be typing, and every change
// reaches the file from it. The answer is still the file's: whether it held
// the record when it was last read or written.
bool TTitleDatabase::Find(const TDiscKey& key) {
    loaded_ = true;
    if (HasRecord() && record_.Key == key) return inFile_;
    MakeBlankRecord(record_, key);
    TRecordFile::TLock lock(file_, false);
    TScanResult scan = ScanForKey(file_, key);
    damagedAt_ = scan.DamagedAt;
    if (scan.Matched) ReadSlots(file_, scan.Offset + KeySize, record_);
    inFile_ = scan.Matched;
    return inFile_;
}

bool TTitleDatabase::Store() {
    if (!HasRecord() || !file_.IsOpen()) return false;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(RecordSize(record_.Key.TrackCount));
    auto key = record_.Key.Encode();
    bytes.insert(bytes.end(), key.begin(), key.end());
    for (const TTitleText& slot : record_.Slots) bytes.insert(bytes.end(), slot.Bytes.begin(), slot.Bytes.end());

    TRecordFile::TLock lock(file_, true);
    if (!lock.Held()) return false;
    TScanResult scan = ScanForKey(file_, record_.Key);
    damagedAt_ = scan.DamagedAt;
    position_ = 0;
    // Behind bytes that cannot be read, the record would be lost to every
    // later walk.
    if (scan.ReadFailed) return false;
    switch (file_.WriteAt(scan.Offset, bytes.data(), bytes.size())) {
    case TRecordFile::TWriteOutcome::Written:
        inFile_ = true;
        return true;
    case TRecordFile::TWriteOutcome::FailedLeavingTail:
        // The piece of this record that stays is where the walk now stops.
        if (!damagedAt_) damagedAt_ = scan.Offset;
        return false;
    case TRecordFile::TWriteOutcome::Failed:
        break;
    }
    return false;
}
