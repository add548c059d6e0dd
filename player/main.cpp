// SORVAN, the player.
#include "cdaudio/client/shared_drive_guard.h"
#include "platform/app.h"
#include "platform/user_folders.h"
#include "player/player_dialog.h"
#include "suite/identity.h"

int main(int argc, char** argv) {
    platform::Application app(argc, argv, {suite::PlayerId, suite::Folders()});
    // The about box's pictures are the user's to replace: they are copied
    // into the data folder only when missing there.
    if (!platform::EnterUserFolders({true,
                                     {"SORVAND.FON", "SORVAND.FON.LICENSE", "SORVAN.html"},
                                     {"m0.bmp", "m1.bmp", "m2.bmp", "m3.bmp", "m4.bmp", "m5.bmp", "m6.bmp", "m7.bmp"},
                                     true},
                                    "Sorvane"))
        return 1;
    cdaudio::SharedDriveGuard drive;
    TPlayerDialog dialog;
    if (!dialog.Create()) return 1;
    ShowWindow(dialog.Handle(), SW_SHOW);
    return app.Run(dialog);
}
