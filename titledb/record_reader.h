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
// offset. A read that stops early leaves the slots it did not reach as
// they were; the rest of a slot it stopped in reads as zeros, as if the
// file went on with them. Returns how many bytes were read.
std::uint64_t ReadSlots(TRecordFile& file, std::uint64_t offset, TDiscRecord& record);

// n + 2 slots, all zero, for a record with the given key.
void MakeBlankRecord(TDiscRecord& record, const TDiscKey& key);

// Reads the record with this key whose slots start at offset: what arrives
// of its slots, the rest zeros. Returns how many slot bytes arrived.
std::uint64_t ReadRecordBody(TRecordFile& file, std::uint64_t offset, const TDiscKey& key, TDiscRecord& record);

struct TScanResult {
    bool Matched = false;
    // On a match the record's start; the record may be cut short by the
    // end of the file. Otherwise where the walk ended, which is where a new
    // record belongs: the end of the file, the start of a piece of a key
    // behind the last record, or the end a record cut short would have.
    std::uint64_t Offset = 0;
    // Where the walk met bytes it cannot read as whole records: a record
    // cut short by the end of the file (whatever cut it: a write that did
    // not finish, a damaged track count, a walk sent out of step), a piece
    // of a key, or a read error.
    std::optional<std::uint64_t> DamagedAt;
    // A read failed before the end of the file: no place to put a record is
    // known that a later walk would reach.
    bool ReadFailed = false;
};

// Walks the file from offset 0, reading each 5-byte key and skipping the
// record's slots, until the key matches or no whole key follows.
TScanResult ScanForKey(TRecordFile& file, const TDiscKey& key);

}  // namespace titledb
