#include "titledb/record_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <thread>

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
bool mappingRefused = false;

using Clock = std::chrono::steady_clock;
std::chrono::milliseconds lockWait{5000};

// 0 when the lock was taken, EWOULDBLOCK when another program holds it,
// any other error number when the file system does not lock.
int TryLock(int fd, int operation) {
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) return 0;
        if (errno != EINTR) return errno == EAGAIN ? EWOULDBLOCK : errno;
    }
}

TRecordFile::TLockWaitNotice lockWaitNotice;

// Tries until the lock is taken or the deadline passes. The pause between
// tries grows from 20 us to 2 ms: a short hold costs a short wait, a long
// one little processor time. A long wait is told, once, and its end.
int LockBefore(int fd, int operation, Clock::time_point deadline) {
    auto pause = std::chrono::microseconds(20);
    const auto noticeAt = Clock::now() + TRecordFile::LockWaitNoticeAfter;
    bool told = false;
    for (;;) {
        int result = TryLock(fd, operation);
        if (result != EWOULDBLOCK || Clock::now() >= deadline) {
            if (told) lockWaitNotice(false);
            return result;
        }
        if (!told && lockWaitNotice && Clock::now() >= noticeAt) {
            told = true;
            lockWaitNotice(true);
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(2000));
    }
}

// The folder that holds the file: it stays while deletes replace the file.
int OpenFolder(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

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

void TRecordFile::SetMappingRefused(bool refused) { mappingRefused = refused; }

void TRecordFile::SetLockWait(std::chrono::milliseconds wait) { lockWait = wait; }

void TRecordFile::SetLockWaitNotice(TLockWaitNotice notice) { lockWaitNotice = std::move(notice); }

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
    turnstile_ = OpenFolder(path_);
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
    if (turnstile_ >= 0) ::close(turnstile_);
    fd_ = -1;
    turnstile_ = -1;
    hold_ = THold::None;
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
    return fd_ >= 0 && hold_ == THold::Exclusive && PwriteFully(fd_, static_cast<const std::uint8_t*>(source), length, offset);
}

bool TRecordFile::Truncate(std::uint64_t length) {
    DropWindow();
    int result;
    do {
        result = fd_ < 0 || hold_ != THold::Exclusive ? -1 : ::ftruncate(fd_, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool TRecordFile::RewriteWithout(std::uint64_t start, std::uint64_t next) {
    DropWindow();
    struct stat held {};
    if (fd_ < 0 || hold_ != THold::Exclusive || readOnly_ || start > next || ::fstat(fd_, &held) != 0) return false;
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
    // The kernel copies between the two files where it can, without a trip
    // through this program's memory; a file system that cannot (or an old
    // kernel) gets the plain read and write.
    bool inKernel = true;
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
        return PreadFully(fd_, chunk.get(), wanted, from) == wanted && PwriteFully(copy, chunk.get(), wanted, written);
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

TRecordFile::TLock::TLock(TRecordFile& file, bool exclusive, bool followReplacement) : file_(file) {
    file.DropWindow();
    if (file.fd_ < 0) return;
    const Clock::time_point deadline = Clock::now() + lockWait;
    // Held only while this program waits at the file: whoever comes next,
    // the program that just let go of the file included, queues behind it.
    struct TTurnstile {
        int fd = -1;
        ~TTurnstile() {
            if (fd >= 0) ::flock(fd, LOCK_UN);
        }
    } turnstile;
    if (file.turnstile_ >= 0) {
        int result = LockBefore(file.turnstile_, LOCK_EX, deadline);
        if (result == EWOULDBLOCK) return;
        if (result == 0) turnstile.fd = file.turnstile_;
    }
    for (;;) {
        int result = LockBefore(file.fd_, exclusive ? LOCK_EX : LOCK_SH, deadline);
        if (result == EWOULDBLOCK) return;
        // A file system without flock support still gets the operation
        // done, only without protection from the other program.
        bool locked = result == 0;
        if (!followReplacement || file.IsCurrent()) break;
        // Another program's delete put a new file in place meanwhile; what
        // is written must go there, never into the file it replaced.
        if (locked) ::flock(file.fd_, LOCK_UN);
        if (Clock::now() >= deadline || !file.Reopen()) return;
    }
    held_ = true;
    file.hold_ = exclusive ? THold::Exclusive : THold::Shared;
}

TRecordFile::TLock::~TLock() {
    file_.DropWindow();
    if (!held_) return;
    file_.hold_ = THold::None;
    if (file_.fd_ >= 0) ::flock(file_.fd_, LOCK_UN);
}

TRecordFile::TWholeView::TWholeView(TRecordFile& file, const TLock& lock) {
    const std::uint64_t size = file.Size();
    if (size == 0 || size > SIZE_MAX) return;
    const std::size_t length = static_cast<std::size_t>(size);
    if (lock.Held() && !mappingRefused) {
        // MAP_POPULATE: the kernel sets up the whole mapping in this one
        // call instead of in a fault for every few pages the pass touches.
        void* bytes = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, file.fd_, 0);
        if (bytes != MAP_FAILED) {
            data_ = static_cast<const std::uint8_t*>(bytes);
            size_ = size;
            mapped_ = true;
            StartWarming();
            return;
        }
    }
    copy_.resize(length);
    copy_.resize(PreadFully(file.fd_, copy_.data(), length, 0));
    data_ = copy_.data();
    size_ = copy_.size();
}

TRecordFile::TWholeView::~TWholeView() {
    stopWarming_ = true;
    if (warmer_.joinable()) warmer_.join();
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), static_cast<std::size_t>(size_));
}

// Even a populated mapping costs a fault at the first read of each page on
// a virtual machine that shadows the page tables: about 2 us a page, 30 ms
// for a file of 60 MB, more than the pass's own work. A second thread takes
// those faults from the far end while the pass reads from the start; pages
// the pass reached first cost it next to nothing. Elsewhere the walk is a
// fraction of a millisecond on another core.
void TRecordFile::TWholeView::StartWarming() {
    constexpr std::size_t Page = 4096;
    if (size_ < 16 * Page) return;
    warmer_ = std::thread([this] {
        const volatile std::uint8_t* bytes = data_;
        for (std::size_t at = static_cast<std::size_t>(size_) - 1; at >= Page && !stopWarming_; at -= Page)
            (void)bytes[at];
    });
}

}  // namespace titledb
