// The advisory lock an operation holds on the file, queued at the folder's
// turnstile, following a file another program's delete put in place.
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "titledb/record_file.h"

namespace titledb {
namespace {

using Clock = std::chrono::steady_clock;

TRecordFile::TLockWaitNotice lockWaitNotice;

// 0 when the lock was taken, EWOULDBLOCK when another program holds it,
// any other error number when the file system does not lock.
int TryLock(int fd, int operation) {
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) return 0;
        if (errno != EINTR) return errno == EAGAIN ? EWOULDBLOCK : errno;
    }
}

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

}  // namespace

void TRecordFile::SetLockWaitNotice(TLockWaitNotice notice) { lockWaitNotice = std::move(notice); }

TRecordFile::TLock::TLock(TRecordFile& file, bool exclusive, bool followReplacement) : file_(file) {
    file.DropWindow();
    if (file.fd_ < 0) return;
    const Clock::time_point deadline = Clock::now() + file.options_.lockWait;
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
        locked_ = locked;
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

}  // namespace titledb
