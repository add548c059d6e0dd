#include "safefile/write_behind.h"

#include <unistd.h>

#include <cerrno>

namespace safefile {

WriteBehind::WriteBehind(int fd) : fd_(fd), thread_([this] { Run(); }) {}

WriteBehind::~WriteBehind() { Finish(); }

void WriteBehind::Reached(std::uint64_t written) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        written_ = written;
    }
    changed_.notify_one();
}

int WriteBehind::Finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    if (thread_.joinable()) thread_.join();
    return error_;
}

void WriteBehind::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || written_ - synced_ >= Step; });
        if (stopping_) return;
        const std::uint64_t upTo = written_;
        lock.unlock();
        const int failed = ::fdatasync(fd_) == 0 ? 0 : errno;
        lock.lock();
        synced_ = upTo;
        if (failed != 0 && error_ == 0) error_ = failed;
    }
}

}  // namespace safefile
