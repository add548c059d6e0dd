#include "titledb/record_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "safefile/safe_read.h"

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

TRecordFile::TStepHook stepHook = nullptr;

void Step(int step) {
    if (stepHook) stepHook(step);
}

int OpenDatabase(const char* name, bool* readOnly) {
    // One call that opens or creates, never truncates: the other program may
    // create the file at the same moment, and neither may empty it.
    // O_NONBLOCK: a FIFO under the name would otherwise hold the program in
    // open() for good; it, a device or a folder is refused right after.
    constexpr int Flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(name, O_RDWR | O_CREAT | Flags, 0666);
    *readOnly = fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
    if (*readOnly) fd = ::open(name, O_RDONLY | Flags);
    return fd < 0 ? fd : safefile::KeepIfRegular(fd);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

void TRecordFile::SetRewriteStepHook(TStepHook hook) { stepHook = hook; }

TRecordFile::TRecordFile() : window_(new std::uint8_t[WindowSize]) {}

TRecordFile::~TRecordFile() { Close(); }

std::uint8_t TRecordFile::Open(const char* fileName) {
    Close();
    fd_ = OpenDatabase(fileName, &readOnly_);
    if (fd_ < 0) return static_cast<std::uint8_t>(std::clamp(errno, 1, 255));
    // The name as it resolves now, so that a later change of the current
    // folder does not lose the file, and a delete through a symbolic link
    // replaces the file it leads to, not the link.
    char resolved[PATH_MAX];
    path_ = ::realpath(fileName, resolved) ? resolved : fileName;
    return 0;
}

bool TRecordFile::IsCurrent() const {
    struct stat held {}, named {};
    if (fd_ < 0 || ::fstat(fd_, &held) != 0) return true;
    return ::stat(path_.c_str(), &named) != 0 || SameFile(held, named);
}

bool TRecordFile::Reopen() {
    bool readOnly = false;
    int fd = OpenDatabase(path_.c_str(), &readOnly);
    if (fd < 0) return false;
    ::close(fd_);
    fd_ = fd;
    readOnly_ = readOnly;
    DropWindow();
    return true;
}

void TRecordFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    readOnly_ = false;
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

bool TRecordFile::RewriteWithout(std::uint64_t start, std::uint64_t next) {
    DropWindow();
    struct stat held {};
    if (fd_ < 0 || readOnly_ || start > next || ::fstat(fd_, &held) != 0) return false;
    const std::uint64_t end = static_cast<std::uint64_t>(held.st_size);
    next = std::min(next, end);
    const std::string copyPath = path_ + ".new";
    // A copy left by a delete that was cut short is stale: start anew.
    ::unlink(copyPath.c_str());
    int copy = ::open(copyPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (copy < 0) return false;
    ::fchmod(copy, held.st_mode & 07777);
    if (::fchown(copy, held.st_uid, held.st_gid) != 0) {
        // Another owner cannot be given away; the user's own file keeps its user.
    }
    Step(0);
    std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[CopyChunkSize]);
    bool ok = true;
    std::uint64_t written = 0;
    auto copyRange = [&](std::uint64_t from, std::uint64_t to) {
        while (ok && from < to) {
            std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(CopyChunkSize, to - from));
            ok = PreadFully(fd_, chunk.get(), wanted, from) == wanted && PwriteFully(copy, chunk.get(), wanted, written);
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
    return true;
}

TRecordFile::TLock::TLock(TRecordFile& file, bool exclusive, bool followReplacement) : file_(file) {
    file.DropWindow();
    // A few rounds at most: each one means another delete finished meanwhile.
    for (int round = 0; round < 16 && file.fd_ >= 0; ++round) {
        // A file system without flock support still gets the operation done,
        // only without protection from the other program.
        while (::flock(file.fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
        if (!followReplacement || file.IsCurrent()) return;
        ::flock(file.fd_, LOCK_UN);
        if (!file.Reopen()) return;
    }
}

TRecordFile::TLock::~TLock() {
    file_.DropWindow();
    if (file_.fd_ >= 0) ::flock(file_.fd_, LOCK_UN);
}

}  // namespace titledb
