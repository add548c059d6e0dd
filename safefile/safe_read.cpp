#include "safefile/safe_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace safefile {

std::string ReasonText(Refusal refusal, int systemError) {
    switch (refusal) {
    case Refusal::None: return {};
    case Refusal::Missing: return "not found";
    case Refusal::NotRegular: return "is not a regular file";
    case Refusal::TooLarge: return "is too large";
    case Refusal::Unreadable: break;
    }
    return std::string("cannot be opened: ") + std::strerror(systemError);
}

namespace {

int Refuse(Refusal kind, int systemError, std::string* reason, Refusal* refusal) {
    if (reason) *reason = ReasonText(kind, systemError);
    if (refusal) *refusal = kind;
    return -1;
}

}  // namespace

int KeepIfRegular(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Reads from a regular file never wait anyway; blocking again keeps
    // the descriptor ordinary for whoever uses it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int OpenForReading(const std::filesystem::path& path, std::string* reason, Refusal* refusal) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer, and some devices wait in open() too.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int error = errno;
        return Refuse(error == ENOENT || error == ENOTDIR ? Refusal::Missing : Refusal::Unreadable, error, reason,
                      refusal);
    }
    fd = KeepIfRegular(fd);
    if (fd < 0) return Refuse(Refusal::NotRegular, 0, reason, refusal);
    if (refusal) *refusal = Refusal::None;
    return fd;
}

FilePtr OpenStreamForReading(const std::filesystem::path& path, std::string* reason, Refusal* refusal) {
    int fd = OpenForReading(path, reason, refusal);
    if (fd < 0) return nullptr;
    FilePtr file(::fdopen(fd, "rb"));
    if (!file) {
        int error = errno;
        ::close(fd);
        Refuse(Refusal::Unreadable, error, reason, refusal);
    }
    return file;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes, Overlong overlong,
                                         std::string* reason, Refusal* refusal) {
    int fd = OpenForReading(path, reason, refusal);
    if (fd < 0) return std::nullopt;
    // The size is only a first guess (the file may grow while it is read);
    // the read stops at maxBytes + 1 whatever happens.
    struct stat info {};
    ::fstat(fd, &info);
    std::string bytes;
    bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), maxBytes) + 1);
    char buffer[65536];
    int error = 0;
    while (bytes.size() <= maxBytes) {
        std::size_t want = std::min(sizeof buffer, maxBytes + 1 - bytes.size());
        ssize_t got = ::read(fd, buffer, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (error != 0) {
        Refuse(Refusal::Unreadable, error, reason, refusal);
        return std::nullopt;
    }
    if (bytes.size() > maxBytes) {
        if (overlong == Overlong::Refuse) {
            Refuse(Refusal::TooLarge, 0, reason, refusal);
            return std::nullopt;
        }
        bytes.resize(maxBytes);
    }
    return bytes;
}

}  // namespace safefile
