#include "titledb/record_reader.h"

namespace titledb {

std::optional<TDiscKey> ReadKey(TRecordFile& file, std::uint64_t offset) {
    std::uint8_t bytes[KeySize];
    if (file.ReadAt(offset, bytes, KeySize) != KeySize) return std::nullopt;
    return TDiscKey::Decode(bytes);
}

std::uint64_t ReadSlots(TRecordFile& file, std::uint64_t offset, TDiscRecord& record) {
    std::uint64_t read = 0;
    for (TTitleText& slot : record.Slots) {
        TTitleText arrived;
        if (file.ReadAt(offset + read, arrived.Bytes.data(), SlotSize) != SlotSize) break;
        slot = arrived;
        read += SlotSize;
    }
    return read;
}

void MakeBlankRecord(TDiscRecord& record, const TDiscKey& key) {
    record.Key = key;
    record.Slots.assign(SlotCount(key.TrackCount), TTitleText{});
}

TScanResult ScanForKey(TRecordFile& file, const TDiscKey& key) {
    const std::uint64_t size = file.Size();
    // A file of 4 bytes or less holds no record; what it holds is a fragment.
    if (size < KeySize) return {};
    std::uint64_t offset = 0;
    // Every step moves on by at least one whole record, so the walk ends.
    while (std::optional<TDiscKey> found = ReadKey(file, offset)) {
        if (*found == key) return {true, offset};
        std::uint64_t next = offset + RecordSize(found->TrackCount);
        if (next > size) break;
        offset = next;
    }
    return {false, offset};
}

}  // namespace titledb
