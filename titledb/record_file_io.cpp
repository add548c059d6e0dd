/*
 * Loops over pread and pwrite, which take their offset with each call, so neither function uses or
 * moves the descriptor's own position.
 */
#include "titledb/record_file_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace titledb::record_file_io {
namespace {

ssize_t PreadRetrying(int fd, void* dest, std::size_t length, std::uint64_t offset) {
    ssize_t n;
    do {
        n = ::pread(fd, dest, length, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

std::size_t PreadFully(int fd, std::uint8_t* dest, std::size_t length, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = PreadRetrying(fd, dest + done, length - done, offset + done);
        // Zero means the end of the file, a negative count an error; both just end the loop, so a
        // caller sees either only as a count below length.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool PwriteFully(int fd, const std::uint8_t* source, std::size_t length, std::uint64_t offset, TDiskSpace* space) {
    std::size_t done = 0;
    while (done < length) {
        std::size_t wanted = length - done;
        if (space && space->bytesLeft != TDiskSpace::NoLimit) {
            if (space->bytesLeft == 0) {
                errno = ENOSPC;
                return false;
            }
            // With 100 bytes left and 300 to write, this turn writes at most 100; once they are
            // used up the next turn fails with ENOSPC, and those 100 stay in the file.
            wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, space->bytesLeft));
        }
        ssize_t n = ::pwrite(fd, source + done, wanted, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (space && space->bytesLeft != TDiskSpace::NoLimit) space->bytesLeft -= static_cast<std::uint64_t>(n);
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace titledb::record_file_io
