#include "titledb/record_reader.h"

#include <algorithm>
#include <cstring>

namespace titledb {

std::optional<TDiscKey> ReadKey(TRecordFile& file, std::uint64_t offset) {
    std::uint8_t bytes[KeySize];
    if (file.ReadAt(offset, bytes, KeySize) != KeySize) return std::nullopt;
    return TDiscKey::Decode(bytes);
}

static_assert(sizeof(TTitleText) == SlotSize, "the slots of a record lie back to back");

std::uint64_t ReadSlots(TRecordFile& file, std::uint64_t offset, TDiscRecord& record) {
    const std::uint8_t* bytes = nullptr;
    std::size_t whole = file.View(offset, record.Slots.size() * SlotSize, &bytes) / SlotSize;
    if (whole > 0) std::memcpy(static_cast<void*>(record.Slots.data()), bytes, whole * SlotSize);
    return whole * SlotSize;
}

void MakeBlankRecord(TDiscRecord& record, const TDiscKey& key) {
    record.Key = key;
    record.Slots.assign(SlotCount(key.TrackCount), TTitleText{});
}

// The slots that arrive are copied over whatever the vector held; only the
// ones that do not arrive need clearing, which spares a sequential pass from
// writing every record twice.
std::uint64_t ReadRecordBody(TRecordFile& file, std::uint64_t offset, const TDiscKey& key, TDiscRecord& record) {
    record.Key = key;
    record.Slots.resize(SlotCount(key.TrackCount));
    std::uint64_t read = ReadSlots(file, offset, record);
    std::fill(record.Slots.begin() + static_cast<std::ptrdiff_t>(read / SlotSize), record.Slots.end(), TTitleText{});
    return read;
}

namespace {

// A key this suite's writer could have written: a disc of at least one
// track whose length is in MSF packing, with its fourth byte zero.
bool PlausibleKey(const TDiscKey& key) {
    return key.TrackCount > 0 && key.DiscLength != 0 && (key.DiscLength >> 24) == 0 &&
           (key.DiscLength >> 8 & 0xFF) < 60 && (key.DiscLength >> 16 & 0xFF) < 75;
}

// Whether whole records, at least one, start at `at` and run on to the end
// of the file (the last may itself be cut short by the end).
bool RecordsRunToTheEnd(TRecordFile& file, std::uint64_t at, std::uint64_t size) {
    int whole = 0;
    while (size - at >= KeySize) {
        std::optional<TDiscKey> key = ReadKey(file, at);
        if (!key || !PlausibleKey(*key)) return false;
        if (at + RecordSize(key->TrackCount) > size) break;
        at += RecordSize(key->TrackCount);
        ++whole;
    }
    return whole > 0;
}

}  // namespace

// A torn write leaves a prefix of one record, whose key came first. The
// walk cannot tell that from a record whose track count was damaged into a
// larger one, so it looks for what a prefix cannot hold: a key with its
// fourth byte set, or a run of whole records anywhere behind the stop
// that ends with the file. Text slots rarely pass for keys: a text's zero
// is followed by zeros, which make the track count 0. The key in front of a
// torn write is the player's, which names a disc with tracks and a length.
bool IsTornTail(TRecordFile& file, std::uint64_t stop, std::uint64_t size) {
    std::optional<TDiscKey> key = ReadKey(file, stop);
    if (!key) return true;
    if (key->DiscLength >> 24 != 0 || key->DiscLength == 0 || key->TrackCount == 0) return false;
    for (std::uint64_t at = stop + 1; at + RecordSize(0) <= size; ++at) {
        if (RecordsRunToTheEnd(file, at, size)) return false;
    }
    return true;
}

TScanResult ScanForKey(TRecordFile& file, const TDiscKey& key) {
    const std::uint64_t size = file.Size();
    // A file of 4 bytes or less holds no record; what it holds is a fragment.
    if (size < KeySize) return {false, 0, true, std::nullopt};
    std::uint64_t offset = 0;
    // Every step moves on by at least one whole record, so the walk ends.
    while (std::optional<TDiscKey> found = ReadKey(file, offset)) {
        std::uint64_t next = offset + RecordSize(found->TrackCount);
        if (next > size) break;
        if (*found == key) return {true, offset, false, std::nullopt};
        offset = next;
    }
    if (offset == size || IsTornTail(file, offset, size)) {
        std::optional<TDiscKey> found = ReadKey(file, offset);
        return {found && *found == key, offset, true, std::nullopt};
    }
    return {false, size, false, offset};
}

}  // namespace titledb
