// Record access to the title database "SORVAN.RCD", shared by the player and
// the manager. The file has no header: it is the records back to back, each
// a little-endian key and n + 2 slots of 41 bytes, in the order added.
//
// The object keeps the file open for its whole life and holds one record in
// memory. Every operation that touches the file takes an advisory lock
// (flock) for its length, shared for reading and exclusive for writing, so
// the player and the manager interleave whole operations.
#pragma once
#include <cstdint>
#include <optional>

#include "titledb/disc_record.h"
#include "titledb/record_file.h"

class TTitleDatabase {
public:
    TTitleDatabase() = default;
    TTitleDatabase(const TTitleDatabase&) = delete;
    TTitleDatabase& operator=(const TTitleDatabase&) = delete;

    // An empty object: no record in memory, Loaded false. The file, if one
    // is open, stays open.
    void Init();

    // Opens the database file for reading and writing, creating it empty when
    // it is missing. A relative name resolves against the current directory.
    // Returns 0 on success, otherwise the system's error number (1 ... 255).
    // The options are the programs' unless a test gives others.
    std::uint8_t Open(const char* fileName, const titledb::TRecordFileOptions& options = {});

    // Copies the text of slot index (0 title, 1 ... n tracks, n + 1 artist)
    // and its zero into dest, which has room for 41 bytes. Leaves dest
    // untouched when no record is in memory or index > n + 1. The index is
    // wider than a byte so that the artist of a 255-track record (256) works.
    void GetSlot(unsigned index, char* dest) const;

    // Forgets the record in memory (its key stays known to GetTrackCount).
    void FreeSlots();

    // Replaces the text of a slot in memory with at most 40 characters;
    // ignored for an index beyond n + 1 or when no record is in memory.
    void SetSlot(unsigned index, const char* text);

    // Makes the record with this key the record in memory, blank when the
    // file does not hold it; true when the file holds it. A record cut short
    // by the end of the file is found too, the bytes cut off read as zeros:
    // the slots it lost are empty, and one cut part way keeps what arrived
    // (DamagedAt tells where the record lies). A lookup of the key already
    // in memory keeps the record as it is and reads nothing.
    bool Find(const TDiscKey& key);

    // Writes the record in memory over the stored one with the same key
    // (one cut short by the end of the file is written whole), or adds it
    // where the walk through the records ends, so that the next lookup finds
    // it: behind the last record, over a piece of a key behind it, or where
    // a record cut short would end (the gap is zeros, which is how a lookup
    // reads the bytes it lost already). False when nothing could be
    // written or a write failed; a store that fails leaves the file's
    // length and the bytes behind it as they were, or, when even that
    // cannot be done, says in DamagedAt where the piece it left begins.
    bool Store();

    // Set by the first Find, never cleared: some disc has been looked up.
    bool Loaded() const { return loaded_; }

    // Where the last Find or Store (or the manager's pass) found a damaged
    // record: the byte at which the records stop being readable as whole
    // records. A damaged track count and a record cut short look alike; the
    // bytes behind such a record stay in the file untouched, but no walk
    // reaches them.
    std::optional<std::uint64_t> DamagedAt() const { return damagedAt_; }

    // The key of the record in memory (meaningful once one was loaded).
    const TDiscKey& Key() const { return record_.Key; }
    bool HasRecord() const { return !record_.Slots.empty(); }

protected:
    titledb::TRecordFile file_;
    TDiscRecord record_;
    // The position of a sequential pass through the file; 0 after a write.
    std::uint64_t position_ = 0;
    std::optional<std::uint64_t> damagedAt_;

private:
    bool loaded_ = false;
    bool inFile_ = false;  // the record in memory was read from or written to the file
};
