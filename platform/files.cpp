#include "files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "folder_names.h"

namespace platform {
namespace {

std::filesystem::path FromEnv(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

std::string Cased(std::string text, int (*change)(int)) {
    std::transform(text.begin(), text.end(), text.begin(), [change](unsigned char c) { return static_cast<char>(change(c)); });
    return text;
}

FolderNames ProgramsOwnNames() {
    std::error_code error;
    std::string program = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    if (error || program.empty()) program = "program";
    return {Cased(program, ::tolower), Cased(program, ::toupper)};
}

FolderNames& Names() {
    static FolderNames names = ProgramsOwnNames();
    return names;
}

const std::string& Folder() { return Names().folder; }
std::string Variable(const char* suffix) { return Names().variablePrefix + suffix; }

}  // namespace

void UseFolderNames(FolderNames names) { Names() = std::move(names); }
const FolderNames& CurrentFolderNames() { return Names(); }

// Settings are never looked for in a shared folder such as /tmp, where
// another user could plant them (and, through WavFile=, make this user's
// server overwrite any file the user owns).
std::filesystem::path HomeDirectory() {
    if (auto home = FromEnv("HOME"); !home.empty()) return home;
    std::vector<char> buffer(16384);
    passwd entry{}, *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    std::cerr << Folder() << ": HOME is not set and the user database has no home folder for user " << ::getuid()
              << "; set HOME or " << Variable("_HOME") << "\n";
    std::exit(1);
}

namespace {

// A folder of this user's alone: made with mode 0700 when missing, refused
// when it is a link, not a folder, someone else's or open to others.
bool MakePrivateFolder(const std::filesystem::path& dir, struct stat* st) {
    ::mkdir(dir.c_str(), 0700);
    return ::lstat(dir.c_str(), st) == 0 && S_ISDIR(st->st_mode) && st->st_uid == ::getuid() && (st->st_mode & 0077) == 0;
}

}  // namespace

std::filesystem::path PlatformDirectory() {
    if (auto dir = FromEnv(Variable("_HOME")); !dir.empty()) return dir;
    if (auto dir = FromEnv("XDG_CONFIG_HOME"); !dir.empty()) return dir / Folder();
    return HomeDirectory() / ".config" / Folder();
}

std::filesystem::path UserDataDirectory() {
    if (auto dir = FromEnv("XDG_DATA_HOME"); !dir.empty()) return dir / Folder();
    return HomeDirectory() / ".local" / "share" / Folder();
}

namespace {

// The programs live in <prefix>/bin and the helpers in
// <prefix>/libexec/<folder>, wherever the prefix is: the build folder, /usr,
// or a folder a package was unpacked into. The link names the program
// itself, not a lower-case link to it.
std::filesystem::path InstallPrefix() {
    std::error_code error;
    auto folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error) return {};
    if (folder.filename() == Folder() && folder.parent_path().filename() == "libexec")
        return folder.parent_path().parent_path();
    return folder.parent_path();
}

}  // namespace

std::filesystem::path BundledDataDirectory() {
    if (auto dir = FromEnv(Variable("_DATA_DIR")); !dir.empty()) return dir;
    auto prefix = InstallPrefix();
    return prefix.empty() ? prefix : prefix / "share" / Folder();
}

std::filesystem::path HelperProgramDirectory() {
    auto prefix = InstallPrefix();
    return prefix.empty() ? prefix : prefix / "libexec" / Folder();
}

std::filesystem::path PreferredRuntimeDirectory() {
    if (auto runtime = FromEnv("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime / Folder();
    return "/tmp/" + Folder() + "-" + std::to_string(getuid());
}

std::filesystem::path RuntimeDirectory() {
    auto dir = PreferredRuntimeDirectory();
    struct stat st {};
    if (MakePrivateFolder(dir, &st)) return dir;
    // Taken (in /tmp anyone may create the name first): a folder in the
    // user's home takes its place, and the user learns why.
    std::error_code error;
    auto fallback = HomeDirectory() / ".cache" / Folder();
    std::filesystem::create_directories(fallback, error);
    fallback /= "run";
    struct stat own {};
    bool usable = MakePrivateFolder(fallback, &own);
    static bool told = false;
    if (!told) {
        told = true;
        std::cerr << Folder() << ": the runtime folder " << dir.string() << " is not private to this user";
        if (::lstat(dir.c_str(), &st) == 0 && st.st_uid != ::getuid()) std::cerr << " (it belongs to user " << st.st_uid << ")";
        if (usable)
            std::cerr << "; using " << fallback.string() << " instead\n";
        else
            std::cerr << ", and " << fallback.string() << " cannot be used either\n";
    }
    return usable ? fallback : std::filesystem::path();
}

std::filesystem::path ResolvePlatformFile(const std::string& name) {
    std::filesystem::path path(name);
    if (path.has_parent_path()) return path;
    return PlatformDirectory() / path;
}

std::filesystem::path ResolveShippedFile(const std::string& name) {
    std::filesystem::path path(name);
    if (path.has_parent_path()) return path;
    return BundledDataDirectory() / path;
}

std::filesystem::path UserOrShippedFile(const std::string& name) {
    std::error_code error;
    if (std::filesystem::is_regular_file(name, error)) return name;
    return BundledDataDirectory() / name;
}

}  // namespace platform
