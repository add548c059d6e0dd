// Reading records out of the database file: keys, slots, and the key scan
// that every lookup runs from the start of the file.
#pragma once
#include <cstdint>
#include <optional>

#include "titledb/disc_record.h"
#include "titledb/record_file.h"

namespace titledb {

// The key at offset, or nothing when fewer than 5 bytes can be read there.
std::optional<TDiscKey> ReadKey(TRecordFile& file, std::uint64_t offset);

// Fills record.Slots (already sized n + 2) from the slots that start at
// offset. Only whole slots are taken; a read that stops early leaves the
// rest as they were. Returns how many bytes were read.
std::uint64_t ReadSlots(TRecordFile& file, std::uint64_t offset, TDiscRecord& record);

// n + 2 slots, all zero, for a record with the given key.
void MakeBlankRecord(TDiscRecord& record, const TDiscKey& key);

// Reads the record with this key whose slots start at offset: the slots
// that arrive whole, the rest empty. Returns how many slot bytes arrived.
std::uint64_t ReadRecordBody(TRecordFile& file, std::uint64_t offset, const TDiscKey& key, TDiscRecord& record);

struct TScanResult {
    bool Matched = false;
    // On a match the record's start, which lies wholly within the file;
    // otherwise the end of the file, where a new record belongs.
    std::uint64_t Offset = 0;
    // Where the walk stopped short of the file's end: from there on the
    // bytes cannot be read as records (a record cut short, a damaged track
    // count, a walk sent out of step), and a store must not touch them.
    std::optional<std::uint64_t> DamagedAt;
};

// Walks the file from offset 0, reading each 5-byte key and skipping the
// record's slots, until the key matches or no whole record follows.
TScanResult ScanForKey(TRecordFile& file, const TDiscKey& key);

}  // namespace titledb
