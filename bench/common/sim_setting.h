// A private home, runtime folder and device server on a simulated disc of
// three tracks that plays to a null output, for the benchmarks of programs
// that open the shared drive. Made in the temporary folder, removed after.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cdaudio/testing/test_drive.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/services.h"

namespace bench {

// A folder of this run's own (two runs at once never share one), removed
// with the object.
struct PrivateFolder {
    std::filesystem::path path;
    explicit PrivateFolder(const std::string& name) {
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~PrivateFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
};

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

// Nobody sits at a benchmark to answer a message box: each is kept, answered
// at once (No where it asks), and the benchmark fails with its text instead
// of waiting for ever. Modal dialogs and help go to the desktop as usual.
class UnattendedDialogs : public platform::DesktopDialogs {
public:
    explicit UnattendedDialogs(platform::DesktopDialogs& desktop) : desktop_(desktop) {}
    int MessageBox(HWND, const std::string& text, const std::string&, UINT type) override {
        messages.push_back(text);
        UINT buttons = type & 0x0F;
        return buttons == MB_YESNO ? IDNO : buttons == MB_OK ? IDOK : IDCANCEL;
    }
    bool Help(const std::string& file, UINT command, DWORD data) override { return desktop_.Help(file, command, data); }
    std::string AskSavePath(const OPENFILENAME&, const std::string&) override { return {}; }
    void RunModal(HWND dialog, const std::function<bool()>& ended) override { desktop_.RunModal(dialog, ended); }

    std::vector<std::string> messages;

private:
    platform::DesktopDialogs& desktop_;
};

// An application of the window layer on the shared drive, in its own
// private setting: what a program has once it has started.
struct SimApp {
    explicit SimApp(const char* program, const char* title) : setting(program), app(argc, argv, title) {
        cdaudio::UseSharedDrive();
        platform::Services services;
        services.dialogs = &dialogs;
        services.sessionBus = false;  // kept off the desktop's media controls
        replaced = platform::UseServices(services);
    }
    ~SimApp() {
        // What the windows posted last is handled while the toolkit still
        // runs: a wake of the window layer's queue left waiting in this
        // application would keep the next one's messages from ever coming.
        QCoreApplication::processEvents();
        platform::UseServices(replaced);
        cdaudio::UninstallDrive();
    }
    // The first message box shown so far, or empty.
    std::string FirstMessage() const { return dialogs.messages.empty() ? std::string() : dialogs.messages.front(); }

    SimSetting setting;
    int argc = 1;
    char name[8] = "bench";
    char* argv[2] = {name, nullptr};
    platform::Application app;
    UnattendedDialogs dialogs{platform::CurrentDialogs()};
    platform::Services replaced;
};

}  // namespace bench
