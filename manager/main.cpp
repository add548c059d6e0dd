// SORVMNGR, the manager of the title database. "SORVMNGR --export-cddb
// <folder>" writes the database as CDDB files instead, without a window.
#include <filesystem>
#include <iostream>
#include <string_view>

#include "manager/cddb_export.h"
#include "manager/manager_dialog.h"
#include "platform/app.h"
#include "platform/command_line.h"
#include "platform/single_instance.h"
#include "platform/user_folders.h"
#include "suite/identity.h"
#include "titledb/record_file.h"

int main(int argc, char** argv) {
    const platform::CommandLineRules rules{
        .program = "SORVMNGR",
        .version = SORVANE_VERSION,
        .usage = "SORVMNGR [--export-cddb FOLDER]\n"
                 "Browses the title database. A second start brings the running manager to the front.\n"
                 "  --export-cddb FOLDER  write the database as CDDB files into FOLDER, without a window\n"
                 "  --help                show this and end\n"
                 "  --version             show the version and end",
        .withValue = {"export-cddb"},
        .toolkitOptions = true};
    if (auto code = platform::AnswerCommandLine(argc, argv, rules, std::cout, std::cerr)) return *code;
    platform::UseFolderNames(suite::Folders());
    // The player may hold the database for a moment; a longer wait, which
    // would look like a program that hangs, is said.
    const char* name = argc > 1 && std::string_view(argv[1]) == "--export-cddb" ? "SORVMNGR" : "Catalorn";
    titledb::TRecordFile::SetLockWaitNotice([name](bool waiting) {
        if (waiting) std::cerr << name << ": waiting for SORVAN.RCD, in use by another program\n";
    });
    if (argc > 1 && std::string_view(argv[1]) == "--export-cddb") {
        if (argc != 3) {
            std::cerr << "usage: SORVMNGR --export-cddb <folder>\n";
            return 2;
        }
        // The target is named from where the user typed the command; the
        // database is the one the manager shows, in the data folder.
        const auto target = std::filesystem::absolute(argv[2]);
        if (auto problem = platform::PrepareUserFolders({}); !problem.empty()) {
            std::cerr << "SORVMNGR: " << problem << "\n";
            return 1;
        }
        return RunCddbExport(target, std::cout, std::cerr);
    }
    // A later start only meets the running manager, before the toolkit.
    platform::SingleInstance instance("SORVMNGR");
    if (instance.role() != platform::SingleInstance::Role::First)
        return instance.role() == platform::SingleInstance::Role::Handed ? 0 : 1;
    platform::Application app(argc, argv, suite::ManagerId);
    instance.AnswerLaterStarts();
    // The manager keeps no settings and never opens the drive: only the
    // data folder, where SORVAN.RCD lives, must be usable. One it may only
    // read is browsed, searched and listed all the same, after a word that
    // changes cannot be saved.
    platform::UserFolderNeeds needs;
    needs.tellReadOnlyData = true;
    if (!platform::EnterUserFolders(needs, "Catalorn")) return 1;
    TManagerDialog dialog;
    if (!dialog.Create()) return 1;
    ShowWindow(dialog.Handle(), SW_SHOW);
    return app.Run(dialog);
}
