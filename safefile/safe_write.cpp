#include "safefile/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "safefile/safe_read.h"
#include "safefile/write_behind.h"

namespace safefile {
namespace fs = std::filesystem;

namespace {

// As many links in a row as the kernel itself follows.
constexpr int MaxLinkHops = 40;

void Say(std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
}

std::string SystemText(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The name the bytes are to go to: the target itself, or with WriteThrough
// the file at the end of its links. Empty, with the reason, when refused.
fs::path ResolveTarget(const fs::path& target, Links links, std::string* reason) {
    fs::path at = target;
    for (int hop = 0;; ++hop) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0) {
            if (errno == ENOENT) return at;
            Say(reason, SystemText("cannot be looked at", errno));
            return {};
        }
        if (S_ISREG(info.st_mode)) return at;
        if (!S_ISLNK(info.st_mode)) {
            Say(reason, "is not a regular file");
            return {};
        }
        if (links == Links::Refuse) {
            Say(reason, "is a symbolic link");
            return {};
        }
        if (hop == MaxLinkHops) {
            Say(reason, "is a loop of symbolic links");
            return {};
        }
        std::error_code error;
        fs::path next = fs::read_symlink(at, error);
        if (error) {
            Say(reason, "cannot read the link: " + error.message());
            return {};
        }
        at = next.is_absolute() ? next : FolderOf(at) / next;
    }
}

std::string RandomSuffix() {
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, sizeof Letters - 2);
    std::string suffix(10, ' ');
    for (char& letter : suffix) letter = Letters[pick(device)];
    return suffix;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

FileReplacer::FileReplacer() = default;
FileReplacer::~FileReplacer() { Abandon(); }

void FileReplacer::StopWriteBehind() {
    writeBehind_.reset();
    written_ = 0;
}

bool FileReplacer::Open(const fs::path& target, const WriteOptions& options, std::string* reason) {
    Abandon();
    failed_ = false;
    target_ = ResolveTarget(target, options.links, reason);
    if (target_.empty()) return false;

    struct stat existing {};
    bool replacing = ::stat(target_.c_str(), &existing) == 0;
    fs::path folder = FolderOf(target_);
    std::string stem = "." + target_.filename().string() + ".";
    // O_EXCL with O_NOFOLLOW: the temporary is always a new file of ours,
    // never a name (or a link) someone else made first.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        fs::path candidate = folder / (stem + RandomSuffix());
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                     options.newFileMode);
        if (fd_ >= 0) temporary_ = candidate;
        else if (errno != EEXIST) break;
    }
    if (fd_ < 0) {
        Say(reason, SystemText("cannot make a file in its folder", errno));
        return false;
    }
    if (replacing) ::fchmod(fd_, existing.st_mode & 07777);
    return true;
}

bool FileReplacer::Write(std::string_view bytes) {
    if (fd_ < 0 || failed_) return false;
    if (!WriteAll(fd_, bytes)) failed_ = true;
    // A file that arrives whole in one piece has nothing to overlap with.
    const bool laterPiece = written_ > 0;
    written_ += bytes.size();
    if (laterPiece && written_ >= WriteBehind::Step && !failed_) {
        if (!writeBehind_) writeBehind_ = std::make_unique<WriteBehind>(fd_);
        writeBehind_->Reached(written_);
    }
    return !failed_;
}

bool FileReplacer::Commit(std::string* reason) {
    if (fd_ < 0) {
        Say(reason, "is not open");
        return false;
    }
    if (failed_) {
        Say(reason, SystemText("cannot be written", errno));
        Abandon();
        return false;
    }
    int error = writeBehind_ ? writeBehind_->Finish() : 0;
    StopWriteBehind();
    if (error == 0 && ::fsync(fd_) != 0) error = errno;
    if (::close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
    if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) {
        Say(reason, SystemText("cannot be written", error));
        Abandon();
        return false;
    }
    temporary_.clear();
    // The rename itself reaches the disk with the folder.
    int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void FileReplacer::Abandon() {
    StopWriteBehind();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool ReplaceFile(const fs::path& target, std::string_view bytes, const WriteOptions& options, std::string* reason) {
    FileReplacer file;
    if (!file.Open(target, options, reason)) return false;
    file.Write(bytes);
    return file.Commit(reason);
}

int OpenForAppending(const fs::path& path, const WriteOptions& options, std::string* reason) {
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (options.links == Links::Refuse) flags |= O_NOFOLLOW;
    // O_NONBLOCK: a FIFO with no reader fails at once (ENXIO) rather than
    // waiting for one; with a reader it is refused below.
    int fd = ::open(path.c_str(), flags, options.newFileMode);
    if (fd < 0) {
        int error = errno;
        Say(reason, error == ELOOP && options.links == Links::Refuse ? std::string("is a symbolic link")
                    : error == ENXIO || error == EISDIR              ? std::string("is not a regular file")
                                                                     : SystemText("cannot be opened", error));
        return -1;
    }
    fd = KeepIfRegular(fd);
    if (fd < 0) Say(reason, "is not a regular file");
    return fd;
}

}  // namespace safefile
