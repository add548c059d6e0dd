// Writing a file so that nobody else can choose where the bytes go: the new
// content goes to a temporary file created exclusively (never through an
// existing name or link) in the target's own folder, is flushed to disk, and
// is renamed over the target, so that a reader sees the old file or the new
// one, never half of one, and a FIFO, a device or a link planted in a shared
// folder is neither written to nor waited on.
//
// The temporary has no name while it is written, so a writer killed on the
// way leaves nothing behind: the system frees a file without a name with its
// last descriptor. It is given a name only when whole, to be renamed over
// the target. A filesystem that cannot make a file without a name (FAT, many
// network filesystems) gets a named one, ".NAME.XXXXXXXXXX"; such a
// temporary left by a writer that was killed is removed by a later write of
// the same target once nobody holds it and it has not changed for a minute.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace safefile {

// What to do when the target's name is a symbolic link.
enum class Links {
    // Refuse to write: the file's folder may be shared with others, and a
    // link there may have been planted by one of them.
    Refuse,
    // Write the file the link leads to and keep the link (a settings file
    // kept as a link into a dotfiles repository). Only for files in the
    // user's own folders. A link leading nowhere gets its file created
    // where it points.
    WriteThrough,
};

class WriteBehind;

// Calls a test puts in place of the system's: `openUnnamed` stands for the
// open(2) of a file without a name in `folder` (O_TMPFILE), to see what a
// filesystem without such files gets; `pieceWritten` is told how many bytes
// the temporary holds after each piece, to end the process in the middle of
// a file. Null: the system's own, and nobody told.
struct ReplacerSeams {
    int (*openUnnamed)(const char* folder, int flags, mode_t mode) = nullptr;
    void (*pieceWritten)(std::uint64_t bytes) = nullptr;
};

struct WriteOptions {
    Links links = Links::Refuse;
    // The permissions of a new file (the umask applies); a replaced file
    // keeps its own.
    mode_t newFileMode = 0644;
    // The programs' own: none.
    ReplacerSeams seams = {};
};

// Builds a file's new content in a temporary file beside it, then puts it in
// place. A target that exists and is not a regular file (after the link,
// with WriteThrough) is refused before anything is written. Abandoned (the
// temporary removed) unless Commit succeeds.
class FileReplacer {
public:
    FileReplacer();
    ~FileReplacer();
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // Creates the temporary file; false with the reason when the target is
    // refused or the folder cannot take a new file.
    bool Open(const std::filesystem::path& target, const WriteOptions& options, std::string* reason = nullptr);

    // The temporary file's descriptor, to write to (or -1 when not open).
    int Descriptor() const { return fd_; }
    bool Write(std::string_view bytes);

    // Flushes the temporary file to disk and renames it over the target.
    bool Commit(std::string* reason = nullptr);
    void Abandon();

    // Where the content will go (the link's target with WriteThrough).
    const std::filesystem::path& Target() const { return target_; }

private:
    void StopWriteBehind();

    bool OpenUnnamed(const std::filesystem::path& folder, mode_t mode);
    bool OpenNamed(const std::filesystem::path& folder, const std::string& stem, mode_t mode);
    int PutInPlace();

    int fd_ = -1;
    bool unnamed_ = false;  // the temporary has no name yet
    bool failed_ = false;
    ReplacerSeams seams_;
    std::uint64_t written_ = 0;
    std::unique_ptr<WriteBehind> writeBehind_;  // for a large file written in pieces
    std::filesystem::path target_;
    std::filesystem::path temporary_;
};

// The whole content in one call.
bool ReplaceFile(const std::filesystem::path& target, std::string_view bytes, const WriteOptions& options,
                 std::string* reason = nullptr);

// A descriptor to add lines at the end of a file (created when missing with
// newFileMode), when the file is a regular one; -1 with the reason otherwise.
// For a file in the user's own folder that other programs may append to at
// the same time; everything else is written by replacing.
int OpenForAppending(const std::filesystem::path& path, const WriteOptions& options, std::string* reason = nullptr);

// Writes all of `bytes` to `fd`, going on after a short write or a signal;
// false when the file takes no more.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace safefile
