#include "user_folders.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

bool OlderThan(const fs::path& target, const fs::path& source) {
    std::error_code error;
    auto have = fs::last_write_time(target, error);
    return !error && have < fs::last_write_time(source, error) && !error;
}

// Copies a shipped file into `dir`: when it is missing there, or, with
// `refresh`, when the shipped one is newer. A file the suite does not ship
// (an incomplete build) is left for the program to miss and report.
std::string CopyShipped(const std::string& name, const fs::path& dir, bool refresh) {
    auto source = BundledDataDirectory() / name;
    auto target = dir / name;
    std::error_code error;
    if (!fs::is_regular_file(source, error)) return {};
    bool present = fs::exists(fs::symlink_status(target, error));
    if (present && !(refresh && OlderThan(target, source))) return {};
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    return error ? Problem("file", target, error.message()) : std::string();
}

std::string CopyAll(const std::vector<std::string>& names, const fs::path& dir, bool refresh) {
    for (const auto& name : names)
        if (auto problem = CopyShipped(name, dir, refresh); !problem.empty()) return problem;
    return {};
}

std::string PrepareSettings(const UserFolderNeeds& needs) {
    auto dir = PlatformDirectory();
    if (auto why = FolderProblem(dir); !why.empty()) return Problem("settings folder", dir, why);
    return CopyAll(needs.settingsFiles, dir, true);
}

// A data folder that can be read but not written still serves: what it
// holds is shown, and nothing is put there.
std::string PrepareData(const UserFolderNeeds& needs) {
    auto dir = UserDataDirectory();
    if (auto why = MissingFolder(dir); !why.empty()) return Problem("data folder", dir, why);
    dataWritable = WhyNotWritable(dir).empty();
    return dataWritable ? CopyAll(needs.dataFiles, dir, false) : std::string();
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
    if (needs.settings || !needs.settingsFiles.empty())
        if (auto problem = PrepareSettings(needs); !problem.empty()) return problem;
    if (auto problem = PrepareData(needs); !problem.empty()) return problem;
    if (needs.runtime)
        if (auto problem = PrepareRuntime(); !problem.empty()) return problem;
    return EnterDataFolder();
}

}  // namespace platform
