// Opening a file named by someone else's path for reading. A FIFO, a socket
// or a device where a regular file belongs must not block the program in
// open() or feed it endless bytes, so the file is opened without waiting and
// taken only when it is a regular file (links are followed: the file they
// lead to is what is checked).
#pragma once
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace safefile {

enum class Refusal {
    None,
    Missing,     // nothing by that name (or a link that leads nowhere)
    NotRegular,  // a FIFO, a device, a socket or a folder
    TooLarge,    // longer than the reader allows
    Unreadable,  // any other reason the system gave
};

// Why a file was refused, in words for a message: "not found", "is not a
// regular file", "is too large", "cannot be opened: <reason>".
std::string ReasonText(Refusal refusal, int systemError = 0);

// A descriptor for reading (close-on-exec, blocking again once checked), or
// -1 with the reason in *reason and its kind in *refusal when given.
int OpenForReading(const std::filesystem::path& path, std::string* reason = nullptr, Refusal* refusal = nullptr);

// For a descriptor the caller opened itself with O_NONBLOCK (to write, or
// with flags of its own): kept, blocking again, when it is a regular file;
// otherwise closed, and -1 with errno EINVAL.
int KeepIfRegular(int fd);

// The same as a stdio stream ("rb"); null when refused.
struct FileCloser {
    void operator()(std::FILE* file) const { if (file) std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
FilePtr OpenStreamForReading(const std::filesystem::path& path, std::string* reason = nullptr,
                             Refusal* refusal = nullptr);

// The whole file, refused when it is longer than maxBytes (or, with
// truncate, its first maxBytes bytes).
enum class Overlong { Refuse, Truncate };
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes,
                                         Overlong overlong = Overlong::Refuse, std::string* reason = nullptr,
                                         Refusal* refusal = nullptr);

}  // namespace safefile
