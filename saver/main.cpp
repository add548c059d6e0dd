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
    // Only --help and --version are answered here. Every other word is the
    // saver's own: "/c" or "-c" first configures it, and anything else, an
    // unknown switch included, blanks the screen, as the system expects of a
    // screen saver it starts with a switch of its choosing.
    const platform::CommandLineRules rules{
        .program = "SORVSAVR",
        .version = SORVANE_VERSION,
        .usage = "SORVSAVR [/c | -c | -root | -window-id ID | WORD...]\n"
                 "The screen saver Vantrel.\n"
                 "  /c, -c         configure it (a second start brings the dialog to the front)\n"
                 "  -root          draw in the desktop screen saver's window, else the root window\n"
                 "  -window-id ID  draw in the window ID (decimal, or hexadecimal after 0x)\n"
                 "  --help         show this and end\n"
                 "  --version      show the version and end\n"
                 "Anything else, or nothing, blanks the screen (/s, -s, /C, -x, ...).",
        .withValue = {"window-id"},
        .toolkitOptions = true,
        .everyWord = true};
    if (auto code = platform::AnswerCommandLine(argc, argv, rules, std::cout, std::cerr)) return *code;
    // A later start of the configuration only meets the running one,
    // before the toolkit starts.
    platform::UseFolderNames(suite::Folders());
    std::optional<platform::SingleInstance> dialog;
    if (TSaverCommandLine::Parse(platform::WithoutToolkitOptions(argc, argv), std::getenv("XSCREENSAVER_WINDOW")).mode ==
        TSaverCommandLine::Mode::Configure) {
        dialog.emplace("SORVSAVR.configure");
        if (dialog->role() != platform::SingleInstance::Role::First)
            return dialog->role() == platform::SingleInstance::Role::Handed ? 0 : 1;
    }
    platform::Application app(argc, argv, {suite::SaverId, suite::Folders()});
    if (dialog) dialog->AnswerLaterStarts();
    if (!PrepareFolders(app)) return 1;
    cdaudio::SharedDriveGuard drive;
    TSaverApplication saver(app.Arguments(), std::getenv("XSCREENSAVER_WINDOW"));
    return saver.Run(app, SW_SHOW);
}
