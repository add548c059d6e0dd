// The message-box half of the programs' start (the rest is plain C++ in
// user_folders.cpp).
#include <iostream>

#include "ansi.h"
#include "msgbox.h"
#include "user_folders.h"

namespace platform {

namespace {

// Folder names are UTF-8 as a rule; the box shows the code page. A name that
// is not UTF-8 is shown byte for byte.
void Tell(const std::string& text, const char* caption, UINT icon) {
    std::cerr << caption << ": " << text << "\n";
    MessageBox(0, AnsiFromUtf8(text).value_or(text).c_str(), caption, icon);
}

}  // namespace

bool EnterUserFolders(const UserFolderNeeds& needs, const char* caption) {
    auto problem = PrepareUserFolders(needs);
    if (!problem.empty()) {
        Tell(problem, caption, MB_ICONSTOP);
        return false;
    }
    if (needs.tellReadOnlyData && !DataFolderWritable()) Tell(ReadOnlyDataNotice(), caption, MB_ICONEXCLAMATION);
    return true;
}

}  // namespace platform
