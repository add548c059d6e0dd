// A private home, runtime folder and device server on a simulated disc of
// three tracks that plays to a null output, for the benchmarks of programs
// that open the shared drive. Made in the temporary folder, removed after.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/common/private_folder.h"
#include "platform/files.h"

namespace bench {

struct SimSetting {
    PrivateFolder folder;
    std::filesystem::path root;
    explicit SimSetting(const std::string& name) : folder(name), root(folder.path) {
        namespace fs = std::filesystem;
        fs::create_directories(root / "home");
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
        setenv("SORVANE_HOME", (root / "home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        // A program started from here makes its data folder in here too.
        setenv("XDG_DATA_HOME", (root / "share").c_str(), 1);
        std::ofstream(root / "disc.sim") << "track 04:10\ntrack 03:00\ntrack 05:00\n";
        std::ofstream(root / "home" / "platform.ini")
            << "[CD]\nDriver=sim\nSim=" << (root / "disc.sim").string() << "\nOutput=null\n";
        // Answered beforehand, as a user who said no: otherwise the player
        // asks, for the unknown disc, whether to look its names up online.
        std::ofstream(root / "home" / "SORVAN.INI") << "[Names]\nOnline=0\n";
        fs::copy_file(platform::BundledDataDirectory() / "SORVAND.FON", root / "home" / "SORVAND.FON");
        fs::current_path(root);
    }
    ~SimSetting() { std::filesystem::current_path(std::filesystem::temp_directory_path()); }
};

}  // namespace bench
