// The message-box half of the programs' start (the rest is plain C++ in
// user_folders.cpp).
#include <iostream>

#include "msgbox.h"
#include "user_folders.h"

namespace platform {

bool EnterUserFolders(const UserFolderNeeds& needs, const char* caption) {
    auto problem = PrepareUserFolders(needs);
    if (problem.empty()) return true;
    std::cerr << caption << ": " << problem << "\n";
    MessageBox(0, problem.c_str(), caption, MB_ICONSTOP);
    return false;
}

}  // namespace platform
