// SORVSAVR, the screen saver "SCRNSAVE Vantrel": "/c" or "-c" configures
// it, anything else blanks the screen, or draws in the window that the
// desktop's screen saver hands it (see saver/saver_command_line.h).
#include <cstdlib>

#include "cdaudio/cdaudio.h"
#include "platform/app.h"
#include "saver/saver_application.h"

// The module description by which the system knows a screen saver.
extern "C" [[gnu::used]] const char ModuleDescription[] = "SCRNSAVE Vantrel";

int main(int argc, char** argv) {
    platform::Application app(argc, argv, "Saver");
    cdaudio::UseSharedDrive();
    int exitCode;
    {
        TSaverApplication saver(app.Arguments(), std::getenv("XSCREENSAVER_WINDOW"));
        exitCode = saver.Run(app, SW_SHOW);
    }
    cdaudio::UninstallDrive();
    return exitCode;
}
