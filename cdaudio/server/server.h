// The per-user device server: holds the one drive every program shares and
// answers the clients on a Unix-domain socket in the runtime folder.
#pragma once
#include <filesystem>

namespace cdaudio {

struct ServerOptions {
    std::filesystem::path runtimeDir;
    int lingerMs = 3000;  // how long to stay once no client is left and nothing plays
};

// Runs until idle for lingerMs; returns the process exit code.
int RunServer(const ServerOptions& options);

}  // namespace cdaudio
