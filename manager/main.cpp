// SORVMNGR, the manager of the title database.
#include "manager/manager_dialog.h"
#include "platform/app.h"
#include "platform/user_folders.h"

int main(int argc, char** argv) {
    platform::Application app(argc, argv, "Catalorn");
    // The manager keeps no settings and never opens the drive: only the
    // data folder, where SORVAN.RCD lives, must be usable.
    if (!platform::EnterUserFolders({}, "Catalorn")) return 1;
    TManagerDialog dialog;
    if (!dialog.Create()) return 1;
    ShowWindow(dialog.Handle(), SW_SHOW);
    return app.Run(dialog);
}
