// Where the device server listens, and its locks: the instance lock, which
// the running server holds for its whole life, and the start lock, which a
// program holds while it starts a server and the server takes to leave.
#pragma once
#include <filesystem>

#include "platform/files.h"

namespace cdaudio {

inline std::filesystem::path ServerSocketPath(const std::filesystem::path& runtime) { return runtime / "cdserver.sock"; }
inline std::filesystem::path ServerLockPath(const std::filesystem::path& runtime) { return runtime / "cdserver.lock"; }
inline std::filesystem::path ServerStartLockPath(const std::filesystem::path& runtime) { return runtime / "cdserver.start"; }
// The CD volume, so that a server started after a crash or a kill sets it as it was.
inline std::filesystem::path ServerVolumePath(const std::filesystem::path& runtime) { return runtime / "cdserver.volume"; }
// The WAV file the running server writes, so that one started after a crash continues it.
inline std::filesystem::path ServerWavPath(const std::filesystem::path& runtime) { return runtime / "cdserver.wav"; }
inline std::filesystem::path ServerLogPath(const std::filesystem::path& runtime) { return runtime / "cdserver.log"; }

}  // namespace cdaudio
