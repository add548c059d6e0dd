// The manager's view of the title database: sequential reading from a
// position the caller sets with Rewind, searches that continue from there,
// loading a record by number and deleting one by compacting the file.
#pragma once
#include <cstdint>
#include <functional>

#include "titledb/record_view.h"
#include "titledb/title_database.h"

class TManagerDatabase : public TTitleDatabase {
public:
    // Back to the start of the file; no record read yet in this pass.
    void Rewind();

    // Reads the record at the current position into memory. False at the end
    // of the file, for a record cut short by it, or on a read error.
    bool ReadNext();

    // A whole sequential pass as one operation: ReadNext from the current
    // position until it fails, under one lock, calling visit with each record
    // in memory. Many separate ReadNext calls would each take the lock and
    // refill the read window; this reads the file once.
    void ReadEach(const std::function<void()>& visit);

    // The same pass for a caller that only looks: visit sees each record
    // where it lies in the bytes read from the file, valid during the call,
    // and the record in memory stays as it is. A pass over a large file
    // this way copies nothing beyond the reads themselves.
    void ReadEachInPlace(const std::function<void(const titledb::TRecordView&)>& visit);

    // A whole pass from the start of the file and the caller's work after
    // it, as one operation under one lock: visit sees each record where it
    // lies in a view of the whole file, and every view it was given stays
    // valid until then returns. Neither the player's stores nor another
    // manager's delete reach the file meanwhile, so what then does with the
    // records sees them as the pass did. A large file costs one look at its
    // bytes and no copy of them. The pass ends as ReadEachInPlace does: at
    // the end of the file or at a record cut short (noted as damage). then
    // must not use this object: its lock is the operation's.
    void ReadAllThen(const std::function<void(const titledb::TRecordView&)>& visit, const std::function<void()>& then);

    // n of the record in memory.
    std::uint8_t GetTrackCount() const { return Key().TrackCount; }

    // Each search continues from the current position, leaves a matching
    // record in memory and returns its record number (1-based), or -1 at the
    // end of the file. Case is ignored for the 26 ASCII letters only.
    // Record numbers are this program's own, never stored: 32 bits, so a
    // file of more than 32,767 discs numbers every one of them.

    // Whose artist equals name.
    std::int32_t FindByArtist(const char* name);
    // One of whose track names (not title or artist) equals name.
    std::int32_t FindTrack(const char* name);
    // Any of whose texts contains text. Upper-cases the caller's text in
    // place first; an empty text matches nothing.
    std::int32_t FindText(char* text);

    // Loads record number m; leaves nothing in memory when it does not exist.
    void ReadRecord(std::uint32_t m);

    // Removes record number m (1 ... number of records): every later record
    // moves one place forward, in a copy that replaces the file or, where a
    // copy cannot take its place, within the file (TRecordFile::RemoveRange).
    // The position is 0 afterwards and no record is in memory. False when
    // there is no such record or a write failed.
    bool DeleteRecord(std::uint32_t m);

    enum class TDeleteOutcome {
        Deleted,
        // Record m is not there, or holds another disc: the file changed
        // since the number was taken. Nothing was removed.
        NotFound,
        // The lock could not be had, or a write failed. Nothing was removed.
        Failed,
    };
    // Removes record m only when it is still the disc with this key. The
    // look and the removal are one operation under one lock, so another
    // program's delete cannot move a different disc to number m in between.
    TDeleteOutcome DeleteRecord(std::uint32_t m, const TDiscKey& expected);

    // Current length of the file, for sizing what a pass collects.
    std::uint64_t FileSize() const { return file_.Size(); }

    // Records read by ReadNext since the last Rewind.
    std::uint32_t RecNo() const { return recNo_; }

private:
    bool ReadNextUnlocked();
    bool ViewNextUnlocked(titledb::TRecordView& view);
    template <typename Matches>
    std::int32_t SearchOn(Matches matches);
    // Start of record m, or nothing when fewer than m whole keys can be read.
    bool SkipRecords(std::uint32_t count, std::uint64_t& offset);
    TDeleteOutcome DeleteLocked(std::uint32_t m, const TDiscKey* expected);

    std::uint32_t recNo_ = 0;
};
