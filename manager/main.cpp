// SORVMNGR, the manager of the title database.
#include "manager/manager_dialog.h"
#include "platform/app.h"

int main(int argc, char** argv) {
    platform::Application app(argc, argv, "Catalorn");
    TManagerDialog dialog;
    if (!dialog.Create()) return 1;
    ShowWindow(dialog.Handle(), SW_SHOW);
    return app.Run(dialog);
}
