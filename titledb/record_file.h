// The open database file as the record code sees it: reads and writes at
// explicit offsets, a read window so that a scan over many small records
// costs few system calls, and an advisory lock per operation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace titledb {

class TRecordFile {
public:
    TRecordFile();
    ~TRecordFile();
    TRecordFile(const TRecordFile&) = delete;
    TRecordFile& operator=(const TRecordFile&) = delete;

    // Opens the file for reading and writing, creating it empty when it is
    // missing. Returns 0 or the system's error number (capped at 255).
    std::uint8_t Open(const char* fileName);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Current length of the file; 0 when it cannot be asked.
    std::uint64_t Size() const;

    // Copies up to length bytes from offset into dest and returns how many
    // arrived; fewer at the end of the file or on a read error. length must
    // not exceed WindowSize.
    std::size_t ReadAt(std::uint64_t offset, void* dest, std::size_t length);

    // As ReadAt, but points *bytes into the read window instead of copying;
    // valid until the next call on this object.
    std::size_t View(std::uint64_t offset, std::size_t length, const std::uint8_t** bytes);

    // Writes all bytes or reports failure.
    bool WriteAt(std::uint64_t offset, const void* source, std::size_t length);

    // Moves the bytes from `from` up to `end` (the file's length, taken by
    // the caller under its lock) down to `to` (to <= from) and cuts the file
    // behind them. The destination never overtakes the source, so the copy
    // is safe within one file; memory stays one chunk.
    bool MoveTailDown(std::uint64_t from, std::uint64_t end, std::uint64_t to);

    bool Truncate(std::uint64_t length);

    // Forgets what the read window holds; needed whenever the other program
    // may have changed the file.
    void DropWindow() { windowLength_ = 0; }

    static constexpr std::size_t WindowSize = 64 * 1024;
    static constexpr std::size_t CopyChunkSize = 256 * 1024;

    // Holds an advisory lock (flock) on the file for its lifetime and drops
    // the read window when it is taken, since another program may have
    // written in between. Shared for reading, exclusive for writing.
    class TLock {
    public:
        TLock(TRecordFile& file, bool exclusive);
        ~TLock();
        TLock(const TLock&) = delete;
        TLock& operator=(const TLock&) = delete;

    private:
        int fd_;
    };

private:
    bool FillWindow(std::uint64_t offset);

    int fd_ = -1;
    std::unique_ptr<std::uint8_t[]> window_;
    std::uint64_t windowOffset_ = 0;
    std::size_t windowLength_ = 0;
};

}  // namespace titledb
