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

// The walk trusts each track count it reads. Damage anywhere can send it out
// of step, and it cannot tell a record cut short from a track count made
// larger, so only a walk that ends exactly at the file's end has read the
// file as records; anything else is damage, which a store leaves as it is.
TScanResult ScanForKey(TRecordFile& file, const TDiscKey& key) {
    const std::uint64_t size = file.Size();
    std::uint64_t offset = 0;
    // Every step moves on by at least one whole record, so the walk ends.
    while (size - offset >= KeySize) {
        std::optional<TDiscKey> found = ReadKey(file, offset);
        if (!found) break;
        std::uint64_t next = offset + RecordSize(found->TrackCount);
        if (next > size) break;
        if (*found == key) return {true, offset, std::nullopt};
        offset = next;
    }
    if (offset == size) return {false, size, std::nullopt};
    return {false, size, offset};
}

}  // namespace titledb
