// Where the device server listens, and the lock that lets exactly one
// process start it.
#pragma once
#include <filesystem>

#include "platform/files.h"

namespace cdaudio {

inline std::filesystem::path ServerSocketPath(const std::filesystem::path& runtime) { return runtime / "cdserver.sock"; }
inline std::filesystem::path ServerLockPath(const std::filesystem::path& runtime) { return runtime / "cdserver.lock"; }
inline std::filesystem::path ServerLogPath(const std::filesystem::path& runtime) { return runtime / "cdserver.log"; }

}  // namespace cdaudio
