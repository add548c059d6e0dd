// SORVAN, the player.
#include "cdaudio/cdaudio.h"
#include "platform/app.h"
#include "player/player_dialog.h"

int main(int argc, char** argv) {
    platform::Application app(argc, argv, "Sorvane");
    cdaudio::UseSharedDrive();
    int status = 1;
    {
        TPlayerDialog dialog;
        if (dialog.Create()) {
            ShowWindow(dialog.Handle(), SW_SHOW);
            status = app.Run(dialog);
        }
    }
    cdaudio::UninstallDrive();
    return status;
}
