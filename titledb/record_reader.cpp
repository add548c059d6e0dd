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
    const std::size_t read = file.View(offset, record.Slots.size() * SlotSize, &bytes);
    auto* slots = reinterpret_cast<char*>(record.Slots.data());
    if (read > 0) std::memcpy(slots, bytes, read);
    // The rest of a slot the end of the file cut off reads as zeros.
    if (read % SlotSize != 0) std::memset(slots + read, 0, SlotSize - read % SlotSize);
    return read;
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
    const std::size_t reached = static_cast<std::size_t>((read + SlotSize - 1) / SlotSize);
    std::fill(record.Slots.begin() + static_cast<std::ptrdiff_t>(reached), record.Slots.end(), TTitleText{});
    return read;
}

// The walk trusts each track count it reads, and a key read whole is the
// record's, however much of the record the file still holds: the bytes the
// end of the file cut off read as zeros, so its missing slots are empty. A
// store for its disc therefore rewrites it whole, and a store for another
// disc goes where the record would end (the gap, zeros, reads as before). A
// piece of a key behind the last record holds no text and no walk reads
// past it: a store puts its record over it.
TScanResult ScanForKey(TRecordFile& file, const TDiscKey& key) {
    const std::uint64_t size = file.Size();
    std::uint64_t offset = 0;
    // Every step moves on by at least one whole record, so the walk ends.
    while (size - offset >= KeySize) {
        std::optional<TDiscKey> found = ReadKey(file, offset);
        if (!found) return {false, size, offset, true};
        const std::uint64_t next = offset + RecordSize(found->TrackCount);
        const bool cutShort = next > size;
        if (*found == key) return {true, offset, cutShort ? std::optional<std::uint64_t>(offset) : std::nullopt};
        if (cutShort) return {false, next, offset};
        offset = next;
    }
    if (offset == size) return {false, size, std::nullopt};
    return {false, offset, offset};
}

}  // namespace titledb
