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
    // On a match the record's start. Otherwise where a new record belongs:
    // at the end of the last complete record when what follows is a torn
    // tail, so that the next scan reaches the new record; at the end of the
    // file when what follows is damage with records behind it.
    std::uint64_t Offset = 0;
    // Whether a record written at Offset may be cut off behind it: only
    // over a torn tail, never over bytes that may hold whole records.
    bool MayCutBehind = false;
    // Where the walk stopped at a damaged record: the records from there on
    // cannot be read.
    std::optional<std::uint64_t> DamagedAt;
};

// Walks the file from offset 0, reading each 5-byte key and skipping the
// record's slots, until the key matches or no whole key can be read.
TScanResult ScanForKey(TRecordFile& file, const TDiscKey& key);

// Whether the bytes from `stop` to the end of the file (size), where a walk
// stopped because the record there claims more bytes than the file holds,
// are what a write that did not finish leaves at the end of the file: part
// of one record. False when they hold what can only be damage, or whole
// records behind the one that stopped the walk.
bool IsTornTail(TRecordFile& file, std::uint64_t stop, std::uint64_t size);

}  // namespace titledb
