// SORVSAVR, the screen saver "SCRNSAVE Vantrel": "/c" or "-c" configures
// it, anything else blanks the screen, or draws in the window that the
// desktop's screen saver hands it (see saver/saver_command_line.h).
#include <cstdlib>
#include <iostream>

#include "cdaudio/client/shared_drive_guard.h"
#include "platform/app.h"
#include "platform/user_folders.h"
#include "saver/saver_application.h"
#include "saver/saver_command_line.h"
#include "suite/identity.h"

// The module description by which the system knows a screen saver.
extern "C" [[gnu::used]] const char ModuleDescription[] = "SCRNSAVE Vantrel";

namespace {

// Inside the desktop's screen saver nobody could answer a message box: it
// would sit unseen behind the lock, so a folder problem goes to stderr only.
bool PrepareFolders(platform::Application& app) {
    const platform::UserFolderNeeds needs{true, {"SORVAND.FON", "SORVAND.FON.LICENSE", "CONTROL.html"}, {}, true};
    const char* caption = "Vantrel screensaver";
    auto mode = TSaverCommandLine::Parse(app.Arguments(), std::getenv("XSCREENSAVER_WINDOW")).mode;
    bool hosted = mode == TSaverCommandLine::Mode::HostWindow || mode == TSaverCommandLine::Mode::RootWindow;
    if (!hosted) return platform::EnterUserFolders(needs, caption);
    auto problem = platform::PrepareUserFolders(needs);
    if (!problem.empty()) std::cerr << caption << ": " << problem << "\n";
    return problem.empty();
}

}  // namespace

int main(int argc, char** argv) {
    platform::Application app(argc, argv, {suite::SaverId, suite::Folders()});
    if (!PrepareFolders(app)) return 1;
    cdaudio::SharedDriveGuard drive;
    TSaverApplication saver(app.Arguments(), std::getenv("XSCREENSAVER_WINDOW"));
    return saver.Run(app, SW_SHOW);
}
