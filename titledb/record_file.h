// The open database file as the record code sees it: reads and writes at
// explicit offsets, a read window so that a scan over many small records
// costs few system calls, and an advisory lock per operation.
//
// A delete writes the shortened file beside the old one and renames it over
// it, so a delete cut short at any moment leaves either file whole. The
// other programs keep the old file open; they notice the new one when they
// next take the lock at the start of an operation, and a pass already under
// way finishes on the old one. Where a new file would not do (the file has
// other names, which would keep the old records, or its folder takes no new
// file though the file may be written) the delete moves the later records
// forward within the file instead, under the lock; cut short, that leaves
// the records in front of the deleted one whole, the rest part moved: those
// moved appear twice, the one being moved is mixed with another, and a walk
// may be out of step from there.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace titledb {

// A disk that fills up, for tests: once bytesLeft more bytes have been
// written, every write fails as on a full disk, part way when it is under
// way, and with cutBackRefused cutting the file short fails too. The test
// keeps it and changes it while the file is open; NoLimit lifts it.
struct TDiskSpace {
    static constexpr std::uint64_t NoLimit = UINT64_MAX;
    std::uint64_t bytesLeft = NoLimit;
    bool cutBackRefused = false;
};

// How the record file meets the system. The defaults are the programs'; tests
// give others to check the ways a file system, another program or a full
// disk can make an operation go.
struct TRecordFileOptions {
    // Every TWholeView a copy, as on a file system that cannot map.
    bool mappingRefused = false;
    // How long a TLock waits at most.
    std::chrono::milliseconds lockWait{5000};
    // Called at each step of a delete (the copy created, every chunk copied,
    // the copy synced, the rename done; in place, every chunk moved, the
    // file synced and cut short) with the step's number. Tests end the
    // process there to show what a delete cut short leaves.
    void (*rewriteStep)(int step) = nullptr;
    // Writes count against this disk when given.
    TDiskSpace* space = nullptr;
};

class TRecordFile {
public:
    TRecordFile();
    ~TRecordFile();
    TRecordFile(const TRecordFile&) = delete;
    TRecordFile& operator=(const TRecordFile&) = delete;

    // Opens the file for reading and writing, creating it empty when it is
    // missing; a file the user may only read is opened for reading, so its
    // records can still be looked up. Returns 0 or the system's error number
    // (capped at 255).
    std::uint8_t Open(const char* fileName, const TRecordFileOptions& options = {});
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    bool ReadOnly() const { return readOnly_; }

    // Current length of the file; 0 when it cannot be asked.
    std::uint64_t Size() const;

    // Copies up to length bytes from offset into dest and returns how many
    // arrived; fewer at the end of the file or on a read error. length must
    // not exceed WindowSize.
    std::size_t ReadAt(std::uint64_t offset, void* dest, std::size_t length);

    // As ReadAt, but points *bytes into the read window instead of copying;
    // valid until the next call on this object.
    std::size_t View(std::uint64_t offset, std::size_t length, const std::uint8_t** bytes);

    enum class TWriteOutcome {
        Written,
        // Nothing reached the file, or what did was taken back: its length
        // and bytes are as they were. Or a rewrite in place failed part way:
        // the length is right and some bytes are still the old ones.
        Failed,
        // A write that lengthened the file failed part way and the file
        // could not be cut back: it ends in part of those bytes.
        FailedLeavingTail,
    };
    // Writes length bytes at offset, which may lie beyond the end of the
    // file (the gap then reads as zeros). The bytes that lengthen the file go
    // first, and when they cannot all be written (a full disk) the file is
    // cut back to its length before, so that a failed write leaves no piece
    // behind; the bytes within the old length follow. Every write (this and
    // RemoveRange) fails unless an exclusive TLock is held: a write without
    // the lock may land in a file another program is copying.
    TWriteOutcome WriteAt(std::uint64_t offset, const void* source, std::size_t length);

    // Takes the bytes from `start` up to `next` out of the file. Normally
    // the file is replaced by a copy without them: the copy is written to
    // "<name>.new" beside it, synced and renamed over the file, which keeps
    // its mode, and this object then holds the new file. A file with other
    // names (hard links), which a new file would leave holding the old
    // records, and a file whose folder takes no new file are compacted in
    // place instead: the later bytes moved forward, the file cut short. The
    // caller holds the exclusive lock, which keeps a second delete from
    // writing the same copy and every other program out meanwhile. Memory
    // stays one chunk.
    bool RemoveRange(std::uint64_t start, std::uint64_t next);

    // Forgets what the read window holds; needed whenever the other program
    // may have changed the file.
    void DropWindow() { windowLength_ = 0; }

    // Large enough that a pass spends little on system calls, small enough
    // to stay in the processor's cache while its records are looked at.
    static constexpr std::size_t WindowSize = 256 * 1024;
    static constexpr std::size_t CopyChunkSize = 256 * 1024;

    // Holds an advisory lock (flock) on the file for its lifetime and drops
    // the read window when it is taken, since another program may have
    // written in between. Shared for reading, exclusive for writing. An
    // operation that starts afresh follows a file another program's delete
    // put in place of the one held open; a sequential pass under way does
    // not, so it reads one file from its start to its end.
    //
    // The wait is bounded (the options' lockWait): a program that holds the lock for
    // longer makes this one give up, and Held() tells. Waiters queue at the
    // folder's lock first (the turnstile), so a program that deletes over
    // and over cannot keep taking the file's lock back before a waiter,
    // who would otherwise always be waiting on the file about to be
    // replaced.
    class TLock {
    public:
        TLock(TRecordFile& file, bool exclusive, bool followReplacement = true);
        ~TLock();
        TLock(const TLock&) = delete;
        TLock& operator=(const TLock&) = delete;

        bool Held() const { return held_; }
        // Held, and on a file system that locks: no other program of ours
        // can change the file meanwhile.
        bool Locked() const { return locked_; }

    private:
        TRecordFile& file_;
        bool held_ = false;
        bool locked_ = false;
    };

    // The whole file as bytes in memory for the length of one operation,
    // taken and ended while a TLock is held. Normally a read-only mapping of
    // the file: it copies nothing, and memory the program touches is the
    // page cache's, not fresh pages of its own. Where the file system cannot
    // map, or the lock was not had, the file is read into memory instead:
    // slower, but the same bytes.
    //
    // The bytes stay as they were for the view's life: nothing is appended
    // or written in place while the lock is held, and a delete by another
    // program renames a new file over the name, which leaves the file held
    // here whole. A delete that compacts in place cuts the file short, which
    // would end a mapping's reads (SIGBUS), but only under the exclusive
    // lock; so where the lock could not be had (another program kept it too
    // long, or the file system does not lock) no mapping is made.
    class TWholeView {
    public:
        TWholeView(TRecordFile& file, const TLock& lock);
        ~TWholeView();
        TWholeView(const TWholeView&) = delete;
        TWholeView& operator=(const TWholeView&) = delete;

        const std::uint8_t* Data() const { return data_; }
        // The file's length when the view was taken (what could be read of
        // it, for a copy).
        std::uint64_t Size() const { return size_; }
        bool Mapped() const { return mapped_; }

    private:
        const std::uint8_t* data_ = nullptr;
        std::uint64_t size_ = 0;
        bool mapped_ = false;
        std::vector<std::uint8_t> copy_;
    };

    // Told when a TLock has waited LockWaitNoticeAfter for another program
    // to let go of the file (true), and when that wait then ends, the lock
    // taken or given up (false), so the program can say what it waits for.
    // The briefer waits at every store of the other program go unsaid.
    using TLockWaitNotice = std::function<void(bool waiting)>;
    static constexpr std::chrono::milliseconds LockWaitNoticeAfter{250};
    static void SetLockWaitNotice(TLockWaitNotice notice);

private:
    bool FillWindow(std::uint64_t offset);
    bool Truncate(std::uint64_t length);
    // The two ways of RemoveRange; false from ReplaceWithout with *inPlace
    // set when a new file cannot be made in the folder.
    bool ReplaceWithout(std::uint64_t start, std::uint64_t next, bool* inPlace);
    bool CompactWithout(std::uint64_t start, std::uint64_t next, std::uint64_t end);
    void Step(int step) const {
        if (options_.rewriteStep) options_.rewriteStep(step);
    }
    // Whether the name still leads to the file held open (or leads nowhere).
    bool IsCurrent() const;
    // Opens the name again, for writing when the user may.
    bool Reopen();

    enum class THold { None, Shared, Exclusive };

    TRecordFileOptions options_;
    int fd_ = -1;
    // The folder that holds the file, for the turnstile; -1 when it cannot
    // be opened, and waiters then queue at the file alone.
    int turnstile_ = -1;
    THold hold_ = THold::None;
    bool readOnly_ = false;
    std::string path_;
    std::unique_ptr<std::uint8_t[]> window_;
    std::uint64_t windowOffset_ = 0;
    std::size_t windowLength_ = 0;
};

}  // namespace titledb
