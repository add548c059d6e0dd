// The message-box half of the programs' start (the rest is plain C++ in
// user_folders.cpp).
#include <iostream>

#include "ansi.h"
#include "msgbox.h"
#include "user_folders.h"

namespace platform {

bool EnterUserFolders(const UserFolderNeeds& needs, const char* caption) {
    auto problem = PrepareUserFolders(needs);
    if (problem.empty()) return true;
    std::cerr << caption << ": " << problem << "\n";
    // Folder names are UTF-8 as a rule; the box shows the code page. A name
    // that is not UTF-8 is shown byte for byte.
    MessageBox(0, AnsiFromUtf8(problem).value_or(problem).c_str(), caption, MB_ICONSTOP);
    return false;
}

}  // namespace platform
