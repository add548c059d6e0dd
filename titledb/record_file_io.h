// What the parts of TRecordFile share: reads and writes at an offset that
// carry on through interrupted and short calls.
#pragma once
#include <cstddef>
#include <cstdint>

#include "titledb/record_file.h"

namespace titledb::record_file_io {

// Reads as much of the range as the file holds; stops at the end or an error.
std::size_t PreadFully(int fd, std::uint8_t* dest, std::size_t length, std::uint64_t offset);
// Writes the whole range, or fails (errno set); with a disk given, once its
// space runs out.
bool PwriteFully(int fd, const std::uint8_t* source, std::size_t length, std::uint64_t offset, TDiskSpace* space);

}  // namespace titledb::record_file_io
