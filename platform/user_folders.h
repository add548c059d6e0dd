// The start every program makes before its first window: the user's folders
// are made ready (settings, data, and the private runtime folder), the files
// that ship with the program are copied where the programs
// look for them by bare name, and the data folder becomes the current one,
// so a program works alike from the menu, a terminal or its build folder.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct UserFolderNeeds {
    // The program keeps settings in the platform folder.
    bool settings = false;
    // Shipped files the platform folder should hold (the font, a guide); a
    // newer shipped copy replaces an older one.
    std::vector<std::string> settingsFiles;
    // Shipped files the data folder should hold; copied only when missing,
    // so files the user put there in their place are kept.
    std::vector<std::string> dataFiles;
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
// the shipped data files are not copied there.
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
