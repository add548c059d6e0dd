// Deleting a range: a copy without it renamed over the file, or the later
// records moved forward within the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "titledb/record_file.h"
#include "titledb/record_file_io.h"

namespace titledb {

using namespace record_file_io;

bool TRecordFile::Truncate(std::uint64_t length) {
    DropWindow();
    if (options_.space && options_.space->cutBackRefused) return false;
    int result;
    do {
        result = fd_ < 0 || hold_ != THold::Exclusive ? -1 : ::ftruncate(fd_, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool TRecordFile::RemoveRange(std::uint64_t start, std::uint64_t next) {
    DropWindow();
    struct stat held {};
    if (fd_ < 0 || hold_ != THold::Exclusive || readOnly_ || start > next || ::fstat(fd_, &held) != 0) return false;
    const std::uint64_t end = static_cast<std::uint64_t>(held.st_size);
    next = std::min(next, end);
    // A new file in its place would leave the other names with the old one.
    if (held.st_nlink > 1) return CompactWithout(start, next, end);
    bool inPlace = false;
    if (ReplaceWithout(start, next, &inPlace)) return true;
    return inPlace && CompactWithout(start, next, end);
}

// The records behind the range move forward a chunk at a time, each chunk
// read whole before it is written, since the two may overlap; the
// destination never overtakes the source. Nothing is renamed, so the other
// programs go on with the same file.
bool TRecordFile::CompactWithout(std::uint64_t start, std::uint64_t next, std::uint64_t end) {
    std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[CopyChunkSize]);
    std::uint64_t from = next, to = start;
    while (from < end) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(CopyChunkSize, end - from));
        if (PreadFully(fd_, chunk.get(), wanted, from) != wanted || !PwriteFully(fd_, chunk.get(), wanted, to, options_.space))
            return false;
        from += wanted;
        to += wanted;
        Step(1);
    }
    // The moved records reach the disk before the file is cut short: a cut
    // that lands first would lose, at a power failure, records whose moved
    // copies had not.
    if (::fdatasync(fd_) != 0) return false;
    Step(2);
    if (!Truncate(to)) return false;
    Step(3);
    return true;
}

bool TRecordFile::ReplaceWithout(std::uint64_t start, std::uint64_t next, bool* inPlace) {
    struct stat held {};
    if (::fstat(fd_, &held) != 0) return false;
    const std::uint64_t end = static_cast<std::uint64_t>(held.st_size);
    const std::string copyPath = path_ + ".new";
    // A copy left by a delete that was cut short is stale: start anew.
    ::unlink(copyPath.c_str());
    int copy = ::open(copyPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (copy < 0) {
        // A folder the user may not write in, holding a file the user may.
        *inPlace = errno == EACCES || errno == EPERM;
        return false;
    }
    ::fchmod(copy, held.st_mode & 07777);
    if (::fchown(copy, held.st_uid, held.st_gid) != 0) {
        // Another owner cannot be given away; the user's own file keeps its user.
    }
    Step(0);
    std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[CopyChunkSize]);
    bool ok = true;
    std::uint64_t written = 0;
    // The kernel copies between the two files where it can, without a trip
    // through this program's memory; a file system that cannot (or an old
    // kernel) gets the plain read and write, as do tests that make writes
    // fail.
    bool inKernel = !options_.space || options_.space->bytesLeft == TDiskSpace::NoLimit;
    auto copyChunk = [&](std::uint64_t from, std::size_t wanted) {
        if (inKernel) {
            loff_t in = static_cast<loff_t>(from), out = static_cast<loff_t>(written);
            std::size_t done = 0;
            while (done < wanted) {
                ssize_t n = ::copy_file_range(fd_, &in, copy, &out, wanted - done, 0);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            if (done == wanted) return true;
            if (done > 0) return false;  // a short copy midway is a failed write
            inKernel = false;
        }
        return PreadFully(fd_, chunk.get(), wanted, from) == wanted && PwriteFully(copy, chunk.get(), wanted, written, options_.space);
    };
    auto copyRange = [&](std::uint64_t from, std::uint64_t to) {
        while (ok && from < to) {
            std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(CopyChunkSize, to - from));
            ok = copyChunk(from, wanted);
            from += wanted;
            written += wanted;
            Step(1);
        }
    };
    copyRange(0, start);
    copyRange(next, end);
    ok = ok && ::fsync(copy) == 0;
    Step(2);
    ok = ok && ::rename(copyPath.c_str(), path_.c_str()) == 0;
    if (!ok) {
        ::close(copy);
        ::unlink(copyPath.c_str());
        return false;
    }
    Step(3);
    // Closing the old file also lets go of its lock: programs waiting there
    // wake, see the new file under the name and turn to it.
    ::close(fd_);
    fd_ = copy;
    // The new file is not locked by this program: nothing more is written
    // in this operation.
    hold_ = THold::None;
    return true;
}

}  // namespace titledb
