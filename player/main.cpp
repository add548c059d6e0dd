// SORVAN, the player.
#include "cdaudio/shared_drive_guard.h"
#include "platform/app.h"
#include "player/player_dialog.h"

int main(int argc, char** argv) {
    platform::Application app(argc, argv, "Sorvane");
    cdaudio::SharedDriveGuard drive;
    TPlayerDialog dialog;
    if (!dialog.Create()) return 1;
    ShowWindow(dialog.Handle(), SW_SHOW);
    return app.Run(dialog);
}
