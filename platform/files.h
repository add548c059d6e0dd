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

// Folder names below are those the program gave (folder_names.h): <prefix> the
// variables' prefix, <folder> the folder name.

// <prefix>_HOME when set, else $XDG_CONFIG_HOME/<folder>, else ~/.config/<folder>.
std::filesystem::path PlatformDirectory();

// $XDG_DATA_HOME/<folder>, else ~/.local/share/<folder>.
std::filesystem::path UserDataDirectory();

// The read-only files that ship with the program: <prefix>_DATA_DIR when
// set, else share/<folder> under the running program's install prefix.
std::filesystem::path BundledDataDirectory();

// libexec/<folder> under the running program's install prefix: the helper
// programs that only the suite's programs start.
std::filesystem::path HelperProgramDirectory();

// $XDG_RUNTIME_DIR/<folder>, else /tmp/<folder>-<uid>: the runtime folder
// when nothing is wrong with it.
std::filesystem::path PreferredRuntimeDirectory();

// A private folder for sockets and locks: $XDG_RUNTIME_DIR/<folder>, else
// /tmp/<folder>-<uid>. Created with mode 0700 when missing. When that
// folder belongs to someone else or is open to others, the program says so
// (once) and uses ~/.cache/<folder>/run instead; empty when neither will do.
// Without HOME, the home folder is the user database's; a user without one
// is told so and the program ends, rather than read settings from /tmp.
std::filesystem::path RuntimeDirectory();

// A name without a folder part is looked for in the platform folder; any
// other name is used as it is.
std::filesystem::path ResolvePlatformFile(const std::string& name);

// A name without a folder part is one of the files that ship with the
// program, read where they are installed (the bundled data folder); any
// other name is used as it is.
std::filesystem::path ResolveShippedFile(const std::string& name);

// A shipped file the user may replace with one of their own in the data
// folder: theirs when they put one there (a regular file under the bare
// name in the current folder, which the start made the data folder), else
// the shipped one.
std::filesystem::path UserOrShippedFile(const std::string& name);

}  // namespace platform
