// SORVMNGR, the manager of the title database. "SORVMNGR --export-cddb
// <folder>" writes the database as CDDB files instead, without a window.
#include <iostream>
#include <string_view>

#include "manager/cddb_export.h"
#include "manager/manager_dialog.h"
#include "platform/app.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--export-cddb") {
        if (argc != 3) {
            std::cerr << "usage: SORVMNGR --export-cddb <folder>\n";
            return 2;
        }
        return RunCddbExport(argv[2], std::cout, std::cerr);
    }
    platform::Application app(argc, argv, "Catalorn");
    TManagerDialog dialog;
    if (!dialog.Create()) return 1;
    ShowWindow(dialog.Handle(), SW_SHOW);
    return app.Run(dialog);
}
