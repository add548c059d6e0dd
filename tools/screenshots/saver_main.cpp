// Renders the saver's screen and its three dialogs offscreen:
//   sorvane-saver-screenshots OUTDIR
// (The saver's pictures share numbers with the player's, so it gets a
// program of its own, as it does at run time.)
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "cdaudio/testing/test_drive.h"
#include "cdpanel/cd_audio.h"
#include "identity/folders_for_tests.h"
#include "platform/files.h"
#include "platform/harness.h"
#include "platform/profile.h"
#include "saver/ask_password_dialog.h"
#include "saver/config_dialog.h"
#include "saver/saver_ids.h"
#include "saver/saver_window.h"

namespace {

namespace fs = std::filesystem;

bool Shot(platform::Harness& harness, HWND window, const fs::path& file) {
    bool ok = harness.Screenshot(window, file.string());
    std::cout << (ok ? "wrote " : "FAILED ") << file.string() << "\n";
    return ok;
}

// The saver on a disc that plays track 2, a minute and five seconds in, then
// the unlock prompt over it.
bool SaverScreen(platform::Harness& h, const fs::path& out) {
    cdaudio::ScopedLocalDrive drive(cdaudio::DriveConfig::Sim(
        cdaudio::SimDisc::FromLengths({"04:10", "03:32", "05:05", "02:00"}), cdaudio::DriveConfig::Output::Null));
    h.AddClockFollower([d = drive.Drive()](uint64_t now) { d->AdvanceTo(now); });
    // Another program plays the disc; the saver only watches.
    TCdAudio player;
    player.Open();
    player.PlayFrom(MCI_MAKE_TMSF(2, 0, 0, 0), 0);

    WritePrivateProfileString(saver::SaverSection, saver::ProtectedKey, "1", saver::SettingsFile);
    bool ok;
    {
        TSaverWindow window;
        window.Create();
        ShowWindow(window.Handle(), SW_SHOW);
        window.DrawFrame();
        h.Advance(std::chrono::milliseconds(65000));
        for (int i = 0; i < 7; ++i) window.DrawFrame();
        ok = Shot(h, window.Handle(), out / "saver-screen.png");
        SendMessage(window.Handle(), WM_KEYDOWN, 'A', 0);
        h.Pump();
        ok &= window.Prompt() && Shot(h, window.Prompt()->Handle(), out / "saver-unlock-prompt.png");
    }
    player.Close();
    return ok;
}

// The saver with an empty drive: the lamp says wait and the fields are empty.
bool SaverNoDisc(platform::Harness& h, const fs::path& out) {
    cdaudio::SimDisc none = cdaudio::SimDisc::FromLengths({"04:10"});
    none.disc = cdaudio::SimDisc::DiscState::None;
    cdaudio::ScopedLocalDrive drive(cdaudio::DriveConfig::Sim(none, cdaudio::DriveConfig::Output::Null));
    bool ok;
    {
        TSaverWindow window;
        window.Create();
        ShowWindow(window.Handle(), SW_SHOW);
        for (int i = 0; i < 8; ++i) window.DrawFrame();
        h.Pump();
        ok = Shot(h, window.Handle(), out / "saver-no-disc.png");
    }
    return ok;
}

// The configuration with protection on, and the change dialog it opens.
bool Dialogs(platform::Harness& h, const fs::path& out) {
    TConfigDialog config;
    config.Create();
    ShowWindow(config.Handle(), SW_SHOW);
    h.Pump();
    bool ok = Shot(h, config.Handle(), out / "saver-configure.png");
    h.OnModal([&](HWND dialog) {
        h.Type(GetDlgItem(dialog, saver::IdNewPassword), "secret");
        ok &= Shot(h, dialog, out / "saver-change-password.png");
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessage(config.Handle(), WM_COMMAND, saver::IdSetPassword, 0);
    h.Pump();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    suite::NameFoldersForTests();
    if (argc != 2) {
        std::cerr << "usage: sorvane-saver-screenshots OUTDIR\n";
        return 2;
    }
    fs::path out = fs::absolute(argv[1]);
    fs::create_directories(out);
    fs::path scratch = fs::temp_directory_path() / ("sorvane-saver-screenshots-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    setenv("SORVANE_HOME", scratch.c_str(), 1);
    fs::copy_file(platform::BundledDataDirectory() / "SORVAND.FON", scratch / "SORVAND.FON");
    fs::current_path(scratch);
    bool ok;
    {
        platform::Harness harness;
        // The empty drive first: the unlock prompt of the other marks the
        // disc picture with "Password violation" for the rest of the run.
        ok = SaverNoDisc(harness, out);
        ok &= SaverScreen(harness, out);
        ok &= Dialogs(harness, out);
    }
    fs::current_path(out);
    fs::remove_all(scratch);
    return ok ? 0 : 1;
}
