// The application object and its message loops.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "folder_names.h"
#include "window.h"

// Ends the running loop with this exit code once the message is reached.
void PostQuitMessage(int exitCode);

namespace platform {

// Who the program is to the desktop, and where it keeps its files.
struct ApplicationIdentity {
    ApplicationIdentity(const char* id, FolderNames folders = {}) : id(id), folders(std::move(folders)) {}
    // The desktop's id of the program, by custom a reverse domain name: its
    // menu entry's file name without ".desktop", which the desktop ties to
    // its windows through the X11 window class and the Wayland app id.
    std::string id;
    // Empty: the names set before, else the program's own (folder_names.h).
    FolderNames folders;
};

// Ends the program with 1 and a line on stderr, "<program>: no display
// found (DISPLAY/WAYLAND_DISPLAY unset)", when it would need a display and
// none is set (neither variable, and no other window system chosen, in
// QT_QPA_PLATFORM or with the toolkit's -platform or -display). Every
// Application asks; a program that starts work before its Application
// (another process) asks first.
void RequireDisplay(int argc, char** argv);

class Application {
public:
    // Without a display the program ends (RequireDisplay).
    Application(int& argc, char** argv, const ApplicationIdentity& who);
    ~Application();

    // The blocking loop: runs until WM_QUIT, which the layer posts when the
    // main window is destroyed. Returns WM_QUIT's exit code.
    int Run(TWindow& mainWindow);

    // The loop that never waits: pending input and posted messages are handled
    // first, and idle() runs whenever nothing is pending.
    int RunWithIdle(TWindow& mainWindow, const std::function<void()>& idle);

    // The same loop for an idle step that needs not run on every pass: it
    // returns the longest time, in milliseconds, until it wants to run again
    // (0: at once), and the loop sleeps until then unless input, a posted
    // message or a timer comes first.
    int RunWithPacedIdle(TWindow& mainWindow, const std::function<DWORD()>& idle);

    // The command line as given, without the program name.
    const std::vector<std::string>& Arguments() const { return arguments_; }

private:
    struct Toolkit;
    std::unique_ptr<Toolkit> toolkit_;
    std::vector<std::string> arguments_;
};

}  // namespace platform
