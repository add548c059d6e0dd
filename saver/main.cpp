// SORVSAVR, the screen saver "SCRNSAVE Vantrel": "/c" or "-c" configures
// it, anything else blanks the screen, or draws in the window that the
// desktop's screen saver hands it (see saver/saver_command_line.h).
#include <cstdlib>
#include <iostream>
#include <optional>

#include "cdaudio/client/shared_drive_guard.h"
#include "platform/app.h"
#include "platform/command_line.h"
#include "platform/single_instance.h"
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
    // The font and the guide are read where they are installed; the copies
    // earlier versions made of them go.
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
    // Words that are not options ("/c", "/s", ...) are the saver's own,
    const platform::CommandLineRules rules{
        .program = "SORVSAVR",
        .version = SORVANE_VERSION,
        .usage = "SORVSAVR [/c | -c | /s | -root | -window-id ID]\n"
                 "The screen saver Vantrel.\n"
                 "  /c, -c         configure it (a second start brings the dialog to the front)\n"
                 "  /s, -s         blank the screen (as with no argument)\n"
                 "  -root          draw in the desktop screen saver's window, else the root window\n"
                 "  -window-id ID  draw in the window ID (decimal, or hexadecimal after 0x)\n"
                 "  --help         show this and end\n"
                 "  --version      show the version and end",
        // and the switches xscreensaver may give any of its display
        // programs (-fps with "show frame rate"), taken and not used
        .switches = {"c", "s", "root", "window", "fps", "no-fps", "mono", "install", "noinstall", "pair"},
        .withValue = {"window-id"},
        .toolkitOptions = true,
        .operands = true};
    if (auto code = platform::AnswerCommandLine(argc, argv, rules, std::cout, std::cerr)) return *code;
    platform::Application app(argc, argv, {suite::SaverId, suite::Folders()});
    std::optional<platform::SingleInstance> dialog;
    if (TSaverCommandLine::Parse(app.Arguments(), std::getenv("XSCREENSAVER_WINDOW")).mode ==
        TSaverCommandLine::Mode::Configure) {
        dialog.emplace("SORVSAVR.configure");
        if (dialog->role() != platform::SingleInstance::Role::First)
            return dialog->role() == platform::SingleInstance::Role::Handed ? 0 : 1;
    }
    if (!PrepareFolders(app)) return 1;
    cdaudio::SharedDriveGuard drive;
    TSaverApplication saver(app.Arguments(), std::getenv("XSCREENSAVER_WINDOW"));
    return saver.Run(app, SW_SHOW);
}
