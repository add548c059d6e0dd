// Private folders for a device server that a test starts: a home with the
// platform's settings and a runtime folder only the user may open. Names
// stay short on purpose: the socket's path must fit in 108 bytes.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cdaudio/client/client.h"

namespace testing {

// A fresh root under the temporary folder, with home/ and run/ below it,
// named by the environment as the programs look for them; a server this
// process starts ends soon after its last client.
inline std::filesystem::path MakeServerFolders(const std::string& prefix) {
    static int counter = 0;
    auto root = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::setenv("SORVANE_HOME", (root / "home").c_str(), 1);
    cdaudio::UseServerStartOptions({.lingerMs = 300});
    return root;
}

}  // namespace testing
