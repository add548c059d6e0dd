#include "safefile/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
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

constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t SuffixLength = 10;

std::string RandomSuffix() {
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, sizeof Letters - 2);
    std::string suffix(SuffixLength, ' ');
    for (char& letter : suffix) letter = Letters[pick(device)];
    return suffix;
}

// ".NAME." followed by a suffix of ours.
bool IsTemporaryName(std::string_view name, std::string_view stem) {
    if (name.size() != stem.size() + SuffixLength || name.substr(0, stem.size()) != stem) return false;
    return name.substr(stem.size()).find_first_not_of(Letters) == std::string_view::npos;
}

int OpenUnnamedInFolder(const ReplacerSeams& seams, const char* folder, int flags, mode_t mode) {
    return seams.openUnnamed ? seams.openUnnamed(folder, flags, mode) : ::open(folder, flags, mode);
}

// The name under which /proc shows an open descriptor of ours, through
// which a file without a name can be linked into a folder.
std::string ProcName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A temporary that a writer of the same target left behind when it was
// killed: one of our names, a regular file of this user, unchanged for a
// minute, and locked by nobody (every writer holds a lock on its temporary
// for as long as it lives). Anything else is left where it is.
constexpr std::time_t LeftoverAge = 60;

void RemoveLeftoverIfAbandoned(int folder, const char* name) {
    struct stat seen {};
    if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) ||
        seen.st_uid != ::geteuid() || std::time(nullptr) - seen.st_mtime < LeftoverAge)
        return;
    int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_ino == seen.st_ino &&
        held.st_dev == seen.st_dev)
        ::unlinkat(folder, name, 0);
    ::close(fd);
}

void RemoveLeftovers(const fs::path& folder, const std::string& stem) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing))
        if (IsTemporaryName(entry->d_name, stem)) RemoveLeftoverIfAbandoned(::dirfd(listing), entry->d_name);
    ::closedir(listing);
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
    seams_ = options.seams;
    target_ = ResolveTarget(target, options.links, reason);
    if (target_.empty()) return false;

    struct stat existing {};
    bool replacing = ::stat(target_.c_str(), &existing) == 0;
    fs::path folder = FolderOf(target_);
    std::string stem = "." + target_.filename().string() + ".";
    if (!OpenUnnamed(folder, options.newFileMode) && !OpenNamed(folder, stem, options.newFileMode)) {
        Say(reason, SystemText("cannot make a file in its folder", errno));
        return false;
    }
    if (replacing) ::fchmod(fd_, existing.st_mode & 07777);
    RemoveLeftovers(folder, stem);
    return true;
}

bool FileReplacer::OpenUnnamed(const fs::path& folder, mode_t mode) {
    fd_ = OpenUnnamedInFolder(seams_, folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ < 0) return false;
    // Without /proc the file could be named at the end only with a
    // privilege an ordinary user lacks: better a named one from the start.
    struct stat link {};
    if (::lstat(ProcName(fd_).c_str(), &link) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    ::flock(fd_, LOCK_EX);
    unnamed_ = true;
    return true;
}

bool FileReplacer::OpenNamed(const fs::path& folder, const std::string& stem, mode_t mode) {
    // O_EXCL with O_NOFOLLOW: the temporary is always a new file of ours,
    // never a name (or a link) someone else made first.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        fs::path candidate = folder / (stem + RandomSuffix());
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd_ < 0) {
            if (errno != EEXIST) return false;
            continue;
        }
        // Held until the end, so that a later writer takes it for one in
        // use. A writer that cleared leftovers may have taken it for one
        // before the lock came: then it is gone, and another is made.
        struct stat made {};
        if (::flock(fd_, LOCK_EX) == 0 && ::fstat(fd_, &made) == 0 && made.st_nlink == 0) {
            ::close(fd_);
            fd_ = -1;
            continue;
        }
        temporary_ = candidate;
    }
    return fd_ >= 0;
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
    if (seams_.pieceWritten) seams_.pieceWritten(written_);
    return !failed_;
}

// Renames the whole and synced temporary over the target; a temporary
// without a name is first linked in under a name of its own, since a link
// cannot replace a file. The error number, or 0.
int FileReplacer::PutInPlace() {
    if (unnamed_) {
        const fs::path folder = FolderOf(target_);
        const std::string stem = "." + target_.filename().string() + ".";
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            fs::path candidate = folder / (stem + RandomSuffix());
            error = ::linkat(AT_FDCWD, ProcName(fd_).c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0
                        ? 0
                        : errno;
            if (error == 0) temporary_ = candidate;
        }
        if (error != 0) return error;
        unnamed_ = false;
    }
    return ::rename(temporary_.c_str(), target_.c_str()) == 0 ? 0 : errno;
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
    // Put in place while still open and locked, so that no writer of the
    // same target takes the temporary for one left behind.
    if (error == 0) error = PutInPlace();
    if (error != 0) {
        Say(reason, SystemText("cannot be written", error));
        Abandon();
        return false;
    }
    temporary_.clear();
    ::close(fd_);  // after fsync, nothing of the file is left to fail here
    fd_ = -1;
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
    unnamed_ = false;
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
