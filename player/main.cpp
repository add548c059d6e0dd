// SORVAN, the player.
#include <cstdlib>
#include <string>

#include "cdaudio/client/shared_drive_guard.h"
#include "platform/app.h"
#include "platform/user_folders.h"
#include "player/player_dialog.h"

int main(int argc, char** argv) {
    platform::Application app(argc, argv, "Sorvane");
    // The about box's pictures are the user's to replace: they are copied
    // into the data folder only when missing there.
    if (!platform::EnterUserFolders({true,
                                     {"SORVAND.FON", "SORVAND.FON.LICENSE", "SORVAN.html"},
                                     {"m0.bmp", "m1.bmp", "m2.bmp", "m3.bmp", "m4.bmp", "m5.bmp", "m6.bmp", "m7.bmp"},
                                     true},
                                    "Sorvane"))
        return 1;
    // Started by the desktop for an inserted audio CD ("cdda://sr0" or a
    // device path): the device server this start brings up takes that drive.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("cdda://", 0) == 0) arg = "/dev/" + arg.substr(7, arg.find('/', 7) - 7);
        if (arg.rfind("/dev/", 0) == 0) ::setenv("SORVANE_CD_DEVICE", arg.c_str(), 1);
    }
    cdaudio::SharedDriveGuard drive;
    TPlayerDialog dialog;
    if (!dialog.Create()) return 1;
    ShowWindow(dialog.Handle(), SW_SHOW);
    return app.Run(dialog);
}
