#include "titledb/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "safefile/safe_read.h"
#include "titledb/record_file_io.h"

namespace titledb {
namespace {

// The folder that holds the file: it stays while deletes replace the file.
int OpenFolder(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

using namespace record_file_io;

TRecordFile::TRecordFile() : window_(new std::uint8_t[WindowSize]) {}

TRecordFile::~TRecordFile() { Close(); }

std::uint8_t TRecordFile::Open(const char* fileName, const TRecordFileOptions& options) {
    Close();
    options_ = options;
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

TRecordFile::TWriteOutcome TRecordFile::WriteAt(std::uint64_t offset, const void* source, std::size_t length) {
    DropWindow();
    if (fd_ < 0 || hold_ != THold::Exclusive) return TWriteOutcome::Failed;
    const std::uint64_t size = Size();
    const std::uint64_t end = offset + length;
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    if (end > size) {
        const std::uint64_t from = std::max(offset, size);
        if (!PwriteFully(fd_, bytes + (from - offset), static_cast<std::size_t>(end - from), from, options_.space))
            return Truncate(size) ? TWriteOutcome::Failed : TWriteOutcome::FailedLeavingTail;
    }
    if (offset < size && !PwriteFully(fd_, bytes, static_cast<std::size_t>(std::min(end, size) - offset), offset, options_.space))
        return TWriteOutcome::Failed;
    return TWriteOutcome::Written;
}

}  // namespace titledb
