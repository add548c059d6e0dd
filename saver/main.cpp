// SORVSAVR, the screen saver "SCRNSAVE Vantrel": "/c" or "-c" configures
// it, anything else blanks the screen.
#include "cdaudio/cdaudio.h"
#include "platform/app.h"
#include "platform/user_folders.h"
#include "saver/saver_application.h"

// The module description by which the system knows a screen saver.
extern "C" [[gnu::used]] const char ModuleDescription[] = "SCRNSAVE Vantrel";

int main(int argc, char** argv) {
    platform::Application app(argc, argv, "Saver");
    if (!platform::EnterUserFolders({true, {"SORVAND.FON", "SORVAND.FON.LICENSE", "CONTROL.html"}, {}, true},
                                    "Vantrel screensaver"))
        return 1;
    cdaudio::UseSharedDrive();
    {
        TSaverApplication saver(app.Arguments());
        saver.Run(app, SW_SHOW);
    }
    cdaudio::UninstallDrive();
    return 0;
}
