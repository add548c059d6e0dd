// TSaverApplication: the saver program. The command line chooses the main
// window (the configuration dialog for "/c" or "-c", else the saver
// window, full screen or inside a window the desktop's screen saver hands
// it), and the message loop draws a frame whenever it has nothing else to
// do, at a steady pace.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"
#include "saver/config_dialog.h"
#include "saver/saver_command_line.h"
#include "saver/saver_window.h"

namespace platform {
class Application;
}

class TSaverApplication {
public:
    // screensaverWindow: the value of $XSCREENSAVER_WINDOW, or null.
    explicit TSaverApplication(const std::vector<std::string>& arguments, const char* screensaverWindow = nullptr);

    // Only the first argument counts, and only exactly "/c" or "-c".
    static bool IsConfigSwitch(const std::vector<std::string>& arguments);

    // Creates the main window; false when it could not be made (for a
    // window that is not there, after saying so on the error output).
    bool InitMainWindow();
    TWindow* MainWindow() const;
    TSaverWindow* SaverWindow() const { return Saver.get(); }
    TConfigDialog* ConfigDialog() const { return Config.get(); }

    // Draws the next frame when its time has come.
    void IdleStep();
    // How long the loop may wait for input before the next frame is due.
    DWORD MillisecondsToNextFrame() const;

    // Shows the main window and runs the loop until it is gone. Returns the
    // program's exit code: 0, or 1 when the window to draw in was not there.
    int Run(platform::Application& app, int showCommand);

    // Redraws a second. The emblem has 16 pictures, so it turns once a
    // second; the picture follows the drive within one redraw.
    static constexpr int PicturesPerSecond = 16;

    bool ConfigMode = false;

private:
    // The window the saver draws in when it is not its own: 0 for its own.
    uint64_t HostWindow() const;

    TSaverCommandLine CommandLine;
    std::unique_ptr<TSaverWindow> Saver;
    std::unique_ptr<TConfigDialog> Config;
    double NextFrameAt = 0;  // milliseconds on the program's clock
};
