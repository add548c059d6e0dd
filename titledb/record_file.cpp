#include "titledb/record_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace titledb {
namespace {

ssize_t PreadRetrying(int fd, void* dest, std::size_t length, std::uint64_t offset) {
    ssize_t n;
    do {
        n = ::pread(fd, dest, length, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return n;
}

// Reads as much of the range as the file holds; stops at the end or an error.
std::size_t PreadFully(int fd, std::uint8_t* dest, std::size_t length, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = PreadRetrying(fd, dest + done, length - done, offset + done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool PwriteFully(int fd, const std::uint8_t* source, std::size_t length, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = ::pwrite(fd, source + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

TRecordFile::TRecordFile() : window_(new std::uint8_t[WindowSize]) {}

TRecordFile::~TRecordFile() { Close(); }

std::uint8_t TRecordFile::Open(const char* fileName) {
    Close();
    // One call that opens or creates, never truncates: the other program may
    // create the file at the same moment, and neither may empty it.
    fd_ = ::open(fileName, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) return 0;
    return static_cast<std::uint8_t>(std::clamp(errno, 1, 255));
}

void TRecordFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    DropWindow();
}

std::uint64_t TRecordFile::Size() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || info.st_size < 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

bool TRecordFile::FillWindow(std::uint64_t offset) {
    windowOffset_ = offset;
    windowLength_ = fd_ < 0 ? 0 : PreadFully(fd_, window_.get(), WindowSize, offset);
    return windowLength_ > 0;
}

std::size_t TRecordFile::View(std::uint64_t offset, std::size_t length, const std::uint8_t** bytes) {
    length = std::min(length, WindowSize);
    bool inWindow = offset >= windowOffset_ && offset - windowOffset_ + length <= windowLength_;
    if (!inWindow && !FillWindow(offset)) return 0;
    std::size_t start = static_cast<std::size_t>(offset - windowOffset_);
    *bytes = window_.get() + start;
    return std::min(length, windowLength_ - start);
}

std::size_t TRecordFile::ReadAt(std::uint64_t offset, void* dest, std::size_t length) {
    const std::uint8_t* bytes = nullptr;
    std::size_t available = View(offset, length, &bytes);
    if (available > 0) std::memcpy(dest, bytes, available);
    return available;
}

bool TRecordFile::WriteAt(std::uint64_t offset, const void* source, std::size_t length) {
    DropWindow();
    return fd_ >= 0 && PwriteFully(fd_, static_cast<const std::uint8_t*>(source), length, offset);
}

bool TRecordFile::Truncate(std::uint64_t length) {
    DropWindow();
    int result;
    do {
        result = fd_ < 0 ? -1 : ::ftruncate(fd_, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool TRecordFile::MoveTailDown(std::uint64_t from, std::uint64_t end, std::uint64_t to) {
    DropWindow();
    if (fd_ < 0 || to > from || from > end) return false;
    std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[CopyChunkSize]);
    for (std::uint64_t moved = 0; from + moved < end;) {
        std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(CopyChunkSize, end - from - moved));
        std::size_t got = PreadFully(fd_, chunk.get(), wanted, from + moved);
        if (got != wanted || !PwriteFully(fd_, chunk.get(), got, to + moved)) return false;
        moved += got;
    }
    return Truncate(to + (end - from));
}

TRecordFile::TLock::TLock(TRecordFile& file, bool exclusive) : fd_(file.fd_) {
    file.DropWindow();
    if (fd_ < 0) return;
    // A file system without flock support still gets the operation done,
    // only without protection from the other program.
    while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
}

TRecordFile::TLock::~TLock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

}  // namespace titledb
