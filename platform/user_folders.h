// The start every program makes before its first window: the user's folders
// are made ready (settings, data, and the private runtime folder), and the
// data folder becomes the current one, so a program works alike from the
// menu, a terminal or its build folder. What ships with the program is read
// where it is installed (files.h); the copies earlier versions put in the
// user's folders are cleared away where the user left them as they were.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct UserFolderNeeds {
    // The program keeps settings in the platform folder.
    bool settings = false;
    // Shipped files that earlier versions copied into the platform folder
    // (the font, a guide): a copy the same as the shipped file is removed,
    // one that differs is the user's and stays.
    std::vector<std::string> formerSettingsCopies;
    // Likewise in the data folder (the pictures), when it can be written.
    std::vector<std::string> formerDataCopies;
    // The program talks to a service through the private runtime folder.
    bool runtime = false;
    // The program changes what the data folder holds and says at start,
    // once, when this user may read that folder but not write in it.
    bool tellReadOnlyData = false;
};

// Does the above. Returns an empty string when all is ready, else one
// sentence naming the folder (or file) and what is wrong with it. A data
// folder this user may read but not write in is no reason not to start:
// the program shows what it holds, DataFolderWritable() answers false, and
// nothing is removed from it.
std::string PrepareUserFolders(const UserFolderNeeds& needs);

// False when the last preparation found a data folder this user may not
// write in: the program refuses changes rather than fail at them (root
// could write there all the same). True before any preparation.
bool DataFolderWritable();

// What to tell the user then: the folder, why it cannot be written, and
// that changes cannot be saved.
std::string ReadOnlyDataNotice();

// Why this user may not write in a folder; empty when they may. The file
// system answers unless a test puts its own check here (root may write
// everywhere, so a read-only folder is shown this way); an empty check
// brings the file system's back and forgets what the last preparation found.
using FolderWriteCheck = std::function<std::string(const std::filesystem::path& folder)>;
void SetFolderWriteCheck(FolderWriteCheck check);

// PrepareUserFolders, telling a problem on stderr and in a message box with
// the program's caption, and so a read-only data folder when the program
// asks for that. False when the program must not start.
bool EnterUserFolders(const UserFolderNeeds& needs, const char* caption);

}  // namespace platform
