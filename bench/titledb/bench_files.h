// Database files for the benchmarks and the physical baselines they are
// measured against: one sequential read of the file, and one read and write
// of it in place.
#pragma once
#include <cstdint>
#include <string>

#include "titledb/disc_record.h"

namespace bench {

// A file of `records` records with 8 to 20 tracks each, made once per size
// in a folder of this run's own and kept until the run ends (Size 0 when it
// could not be written). Record i (1-based) has the key {i, n}.
struct TBenchFile {
    std::string Path;
    std::uint64_t Size = 0;
    TDiscKey FirstKey;
    TDiscKey LastKey;
};

const TBenchFile& FileOfRecords(int records);

// A key that no bench file holds.
constexpr TDiscKey MissingKey{0x00FFFFFF, 10};

// Baselines on an already open descriptor, the way the database keeps its
// file open; each returns a checksum so that the work is not optimised away.
std::uint64_t ReadWholeFile(int fd);
// The least a crash-safe rewrite of the file costs: read it whole into a new
// file beside path, make that durable, and rename it (onto a name of its own,
// so the database stays as it is).
std::uint64_t CopyFsyncRename(int fd, const std::string& path);

// Cuts the file back to its generated length after a benchmark appended.
void RestoreLength(const TBenchFile& file);

}  // namespace bench
