// What the parts of the client share among themselves: the words for a
// failure to reach the server, told once, and the connection made ahead.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace cdaudio::reach {

// Keeps what a failure found for ServerProblem and tells the user once, on
// stderr, rather than on every poll of the drive.
void Found(const std::string& what);
// An answer came: the problem is over.
void Reached();
std::string InFolder(const std::filesystem::path& runtime);

// The socket ConnectAhead made for this runtime folder, when there is one;
// waits for it while it is still being made.
std::optional<int> TakeConnectionAhead(const std::filesystem::path& runtime);

}  // namespace cdaudio::reach
