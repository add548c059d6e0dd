#include "titledb/title_database.h"

#include <cstring>
#include <vector>

#include "titledb/record_reader.h"

using namespace titledb;

void TTitleDatabase::Init() {
    record_ = TDiscRecord{};
    loaded_ = false;
    position_ = 0;
}

std::uint8_t TTitleDatabase::Open(const char* fileName) {
    position_ = 0;
    return file_.Open(fileName);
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

// The player looks its disc up again at every refresh (each mode change,
// each end of a track) and opens its editor whenever the answer is false.
// So a lookup of the key whose record is already in memory reads nothing
// and answers true: the disc is known to this session, either from the file
// or because an earlier lookup already missed and offered the editor. The editor thus
// opens once when an unknown disc arrives, not at every refresh, and the
// user's unsaved typing in it is not thrown away. A different disc, or the
// same disc after the record was freed, is looked up in the file again.
bool TTitleDatabase::Find(const TDiscKey& key) {
    loaded_ = true;
    if (HasRecord() && record_.Key == key) return true;
    MakeBlankRecord(record_, key);
    TRecordFile::TLock lock(file_, false);
    TScanResult scan = ScanForKey(file_, key);
    damagedAt_ = scan.DamagedAt;
    if (scan.Matched) ReadSlots(file_, scan.Offset + KeySize, record_);
    return scan.Matched;
}

bool TTitleDatabase::Store() {
    if (!HasRecord() || !file_.IsOpen()) return false;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(RecordSize(record_.Key.TrackCount));
    auto key = record_.Key.Encode();
    bytes.insert(bytes.end(), key.begin(), key.end());
    for (const TTitleText& slot : record_.Slots) bytes.insert(bytes.end(), slot.Bytes.begin(), slot.Bytes.end());

    TRecordFile::TLock lock(file_, true);
    TScanResult scan = ScanForKey(file_, record_.Key);
    damagedAt_ = scan.DamagedAt;
    std::uint64_t end = scan.Offset + bytes.size();
    bool written = file_.WriteAt(scan.Offset, bytes.data(), bytes.size());
    // A new record written over a torn tail that was longer than itself must
    // not leave the tail's rest behind it as a false record.
    if (written && scan.MayCutBehind && !scan.Matched && file_.Size() > end) written = file_.Truncate(end);
    position_ = 0;
    return written;
}
