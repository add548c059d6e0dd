// Makes a large file durable in pieces while the rest of it is still being
// written, so that the sync at its end waits for little more than its last
// piece. A sync costs in proportion to the bytes not yet on the disk (most of
// all on a virtual disk, whose host syncs a file of its own); made on a
// second thread, that cost overlaps with the making of the next bytes.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace safefile {

class WriteBehind {
public:
    // Bytes written between two syncs; a file is left to the final sync
    // alone until it holds this many.
    static constexpr std::uint64_t Step = 4u << 20;

    // fd must stay open until Finish returns.
    explicit WriteBehind(int fd);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // How many bytes the file holds now.
    void Reached(std::uint64_t written);

    // Starts no other sync, waits for one under way, and gives the error
    // number of the first that failed, or 0. The error must not be lost:
    // the system reports a failed write to one sync of a file only.
    int Finish();

private:
    void Run();

    const int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t written_ = 0;
    std::uint64_t synced_ = 0;
    bool stopping_ = false;
    int error_ = 0;
    std::thread thread_;
};

}  // namespace safefile
