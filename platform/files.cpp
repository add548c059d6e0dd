#include "files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#ifndef SORVANE_DEFAULT_DATA_DIR
#define SORVANE_DEFAULT_DATA_DIR ""
#endif

namespace platform {
namespace {

std::filesystem::path FromEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path Home() {
    auto home = FromEnv("HOME");
    return home.empty() ? std::filesystem::path("/tmp") : home;
}

}  // namespace

std::filesystem::path PlatformDirectory() {
    if (auto dir = FromEnv("SORVANE_HOME"); !dir.empty()) return dir;
    if (auto dir = FromEnv("XDG_CONFIG_HOME"); !dir.empty()) return dir / "sorvane";
    return Home() / ".config" / "sorvane";
}

std::filesystem::path UserDataDirectory() {
    if (auto dir = FromEnv("XDG_DATA_HOME"); !dir.empty()) return dir / "sorvane";
    return Home() / ".local" / "share" / "sorvane";
}

std::filesystem::path BundledDataDirectory() {
    if (auto dir = FromEnv("SORVANE_DATA_DIR"); !dir.empty()) return dir;
    return SORVANE_DEFAULT_DATA_DIR;
}

std::filesystem::path RuntimeDirectory() {
    std::filesystem::path dir;
    if (auto runtime = FromEnv("XDG_RUNTIME_DIR"); !runtime.empty())
        dir = runtime / "sorvane";
    else
        dir = "/tmp/sorvane-" + std::to_string(getuid());
    ::mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 0077) != 0)
        return {};
    return dir;
}

std::filesystem::path ResolvePlatformFile(const std::string& name) {
    std::filesystem::path path(name);
    if (path.has_parent_path()) return path;
    return PlatformDirectory() / path;
}

bool SeedFromBundle(const std::filesystem::path& to, std::initializer_list<const char*> names) {
    std::error_code error;
    std::filesystem::create_directories(to, error);
    bool ok = true;
    for (const char* name : names) {
        auto target = to / name;
        auto source = BundledDataDirectory() / name;
        if (std::filesystem::exists(target, error) || !std::filesystem::exists(source, error)) continue;
        ok = std::filesystem::copy_file(source, target, error) && ok;
    }
    return ok;
}

}  // namespace platform
