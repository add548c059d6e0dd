// Where bare file names live. Settings, the font and the help pages are kept
// in the platform folder; data files the programs open by bare name (the
// title database, picture files) are relative to the current folder, which
// the launchers set to the user's data folder.
#pragma once
#include <filesystem>
#include <string>

namespace platform {

// HOME, else the user database's home folder for this user. A user with
// neither is told so and the program ends, rather than keep its files in a
// folder such as /tmp where another user could plant them.
std::filesystem::path HomeDirectory();

// SORVANE_HOME when set, else $XDG_CONFIG_HOME/sorvane, else ~/.config/sorvane.
std::filesystem::path PlatformDirectory();

// $XDG_DATA_HOME/sorvane, else ~/.local/share/sorvane.
std::filesystem::path UserDataDirectory();

// The read-only files that ship with the suite: SORVANE_DATA_DIR when set,
// else share/sorvane beside the running program's bin folder.
std::filesystem::path BundledDataDirectory();

// $XDG_RUNTIME_DIR/sorvane, else /tmp/sorvane-<uid>: the runtime folder
// when nothing is wrong with it.
std::filesystem::path PreferredRuntimeDirectory();

// A private folder for the device server's socket: $XDG_RUNTIME_DIR/sorvane,
// else /tmp/sorvane-<uid>. Created with mode 0700 when missing. When that
// folder belongs to someone else or is open to others, the program says so
// (once) and uses ~/.cache/sorvane/run instead; empty when neither will do.
// Without HOME, the home folder is the user database's; a user without one
// is told so and the program ends, rather than read settings from /tmp.
std::filesystem::path RuntimeDirectory();

// A name without a folder part is looked for in the platform folder; any
// other name is used as it is.
std::filesystem::path ResolvePlatformFile(const std::string& name);

}  // namespace platform
