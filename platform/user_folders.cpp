#include "user_folders.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string Problem(const char* what, const fs::path& path, const std::string& why) {
    return std::string("The ") + what + " " + path.string() + " cannot be used: " + why + ".";
}

FolderWriteCheck writeCheck;
bool dataWritable = true;

std::string WhyNotWritable(const fs::path& dir) {
    if (writeCheck) return writeCheck(dir);
    return ::access(dir.c_str(), W_OK | X_OK) == 0 ? std::string() : std::strerror(errno);
}

// Makes the folder when missing; empty when it is a folder this user may
// enter, else why not.
std::string MissingFolder(const fs::path& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (!fs::exists(dir)) return error ? error.message() : "it does not exist";
    if (!fs::is_directory(dir)) return "it is not a folder";
    return {};
}

std::string NotWritten(const std::string& why) { return "it cannot be written (" + why + ")"; }

// As MissingFolder, and this user must be able to write in it too.
std::string FolderProblem(const fs::path& dir) {
    if (auto why = MissingFolder(dir); !why.empty()) return why;
    if (auto why = WhyNotWritable(dir); !why.empty()) return NotWritten(why);
    return {};
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Removes `dir`/`name` when it is a plain file with the shipped file's very
// bytes: a copy an earlier version made, which would only go stale. Anything
// else under the name (a changed copy, a link, a FIFO) is the user's.
void RemoveFormerCopy(const std::string& name, const fs::path& dir) {
    auto copy = dir / name;
    auto shipped = BundledDataDirectory() / name;
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(copy, error)) || !fs::is_regular_file(shipped, error)) return;
    if (fs::file_size(copy, error) != fs::file_size(shipped, error) || error) return;
    auto ours = Contents(shipped);
    if (ours && Contents(copy) == ours) fs::remove(copy, error);
}

void RemoveFormerCopies(const std::vector<std::string>& names, const fs::path& dir) {
    for (const auto& name : names) RemoveFormerCopy(name, dir);
}

std::string PrepareSettings(const UserFolderNeeds& needs) {
    auto dir = PlatformDirectory();
    if (auto why = FolderProblem(dir); !why.empty()) return Problem("settings folder", dir, why);
    RemoveFormerCopies(needs.formerSettingsCopies, dir);
    return {};
}

// A data folder that can be read but not written still serves: what it
// holds is shown, and nothing is taken from it.
std::string PrepareData(const UserFolderNeeds& needs) {
    auto dir = UserDataDirectory();
    if (auto why = MissingFolder(dir); !why.empty()) return Problem("data folder", dir, why);
    dataWritable = WhyNotWritable(dir).empty();
    if (dataWritable) RemoveFormerCopies(needs.formerDataCopies, dir);
    return {};
}

std::string EnterDataFolder() {
    auto dir = UserDataDirectory();
    std::error_code error;
    fs::current_path(dir, error);
    return error ? Problem("data folder", dir, error.message()) : std::string();
}

std::string PrepareRuntime() {
    if (!RuntimeDirectory().empty()) return {};
    return Problem("runtime folder", PreferredRuntimeDirectory(),
                   "it is not a private folder of this user, and no folder in the home can take its place");
}

}  // namespace

std::string ReadOnlyDataNotice() {
    auto dir = UserDataDirectory();
    return "The data folder " + dir.string() + " cannot be written (" + WhyNotWritable(dir) + ")" +
           ".\nWhat it holds is shown, but changes cannot be saved.";
}

bool DataFolderWritable() { return dataWritable; }

void SetFolderWriteCheck(FolderWriteCheck check) {
    writeCheck = std::move(check);
    dataWritable = true;
}

std::string PrepareUserFolders(const UserFolderNeeds& needs) {
    dataWritable = true;
    if (needs.settings || !needs.formerSettingsCopies.empty())
        if (auto problem = PrepareSettings(needs); !problem.empty()) return problem;
    if (auto problem = PrepareData(needs); !problem.empty()) return problem;
    if (needs.runtime)
        if (auto problem = PrepareRuntime(); !problem.empty()) return problem;
    return EnterDataFolder();
}

}  // namespace platform
