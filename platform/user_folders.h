// The start every program makes before its first window: the user's folders
// are made ready (settings, data, and the runtime folder of the device
// server), the files that ship with the suite are copied where the programs
// look for them by bare name, and the data folder becomes the current one,
// so a program works alike from the menu, a terminal or its build folder.
#pragma once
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
    // The program opens the CD drive, so it needs the runtime folder.
    bool drive = false;
};

// Does the above. Returns an empty string when all is ready, else one
// sentence naming the folder (or file) and what is wrong with it.
std::string PrepareUserFolders(const UserFolderNeeds& needs);

// PrepareUserFolders, telling a problem on stderr and in a message box with
// the program's caption. False when the program must not start.
bool EnterUserFolders(const UserFolderNeeds& needs, const char* caption);

}  // namespace platform
