// What the parts of TRecordFile share: reads and writes at an offset that
// carry on through interrupted and short calls, and the seams by which tests
// make the file behave as on a full disk, refuse mappings, wait less for a
// lock and stop a delete part way.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "titledb/record_file.h"

namespace titledb::record_file_io {

// Reads as much of the range as the file holds; stops at the end or an error.
std::size_t PreadFully(int fd, std::uint8_t* dest, std::size_t length, std::uint64_t offset);
// Writes the whole range, or fails (errno set) once the space left runs out.
bool PwriteFully(int fd, const std::uint8_t* source, std::size_t length, std::uint64_t offset);

// What tests let through before writes fail as on a full disk.
extern std::uint64_t spaceLeft;
extern bool cutBackRefused;
extern TRecordFile::TStepHook stepHook;
extern bool mappingRefused;
extern std::chrono::milliseconds lockWait;

inline void Step(int step) {
    if (stepHook) stepHook(step);
}

}  // namespace titledb::record_file_io
